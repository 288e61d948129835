#include <curl/curl.h>

#include <mutex>

#include "platform/http.h"

namespace zorvat::platform {
namespace {

std::once_flag g_curlInit;

void StartCurl() {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where curl says its start is safe on any thread, it waits for the first
// exchange: a game that never goes online does not pay for OpenSSL's start
// (2.5 MB and a millisecond before the first frame).
bool StartsOnAnyThread() {
  return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_THREADSAFE) != 0;
}

size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(HttpSettings s) : s_(std::move(s)) {
    if (!StartsOnAnyThread()) StartCurl();
  }
  ~CurlTransport() override {
    if (easy_) curl_easy_cleanup(easy_);
  }

  HttpResponse Send(const HttpRequest& r) override {
    // One handle, reused, keeps the TLS connection alive between exchanges.
    std::lock_guard<std::mutex> lock(mu_);
    StartCurl();
    if (!easy_) easy_ = curl_easy_init();
    if (!easy_) throw HttpFailure("cannot start the HTTP client");
    CURL* c = easy_;
    curl_easy_reset(c);
    HttpResponse out;
    char err[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    if (!r.contentType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + r.contentType).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s_.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, s_.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, s_.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, s_.cancel.get());
    if (r.method == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
    } else {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
      // The error buffer names hosts and causes, never the query string.
      std::string why = err[0] ? err : curl_easy_strerror(rc);
      throw HttpFailure("HTTP exchange failed: " + why);
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
    return out;
  }

 private:
  HttpSettings s_;
  std::mutex mu_;
  CURL* easy_ = nullptr;
};

}  // namespace

std::shared_ptr<HttpTransport> MakeCurlTransport(HttpSettings settings) {
  return std::make_shared<CurlTransport>(std::move(settings));
}

}  // namespace zorvat::platform
