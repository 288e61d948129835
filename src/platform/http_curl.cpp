#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/http.h"

namespace zorvat::platform {
namespace {

// libcurl and the twenty-odd libraries it brings (TLS, Kerberos, LDAP, SSH)
// cost 6 MB resident and part of every start, but only the online ranking
// needs them: they are loaded at the first exchange.
struct Curl {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

template <typename F>
bool Find(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// Loaded and started once, on the cloud worker: nothing else in the game
// uses the libraries curl starts, so its start cannot race with them.
// Null, with `error` set, when the library cannot be had.
const Curl* LoadCurl(std::string& error) {
  static std::once_flag once;
  static Curl curl;
  static bool ok = false;
  static std::string why;
  std::call_once(once, [] {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      why = std::string("cannot load libcurl: ") + dlerror();
      return;
    }
    // Kept loaded for the rest of the run: handles and threads may use it.
    ok = Find(lib, "curl_global_init", curl.global_init) && Find(lib, "curl_easy_init", curl.easy_init) &&
         Find(lib, "curl_easy_reset", curl.easy_reset) && Find(lib, "curl_easy_setopt", curl.easy_setopt) &&
         Find(lib, "curl_easy_perform", curl.easy_perform) &&
         Find(lib, "curl_easy_getinfo", curl.easy_getinfo) &&
         Find(lib, "curl_easy_strerror", curl.easy_strerror) &&
         Find(lib, "curl_easy_cleanup", curl.easy_cleanup) &&
         Find(lib, "curl_slist_append", curl.slist_append) &&
         Find(lib, "curl_slist_free_all", curl.slist_free_all);
    if (!ok) {
      why = "libcurl lacks a function the game uses";
      return;
    }
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      ok = false;
      why = "cannot start libcurl";
    }
  });
  error = why;
  return ok ? &curl : nullptr;
}

struct Sink {
  std::string* body;
  size_t limit;
  bool over = false;
};

// Stops the transfer (by taking fewer bytes than given) at the first bytes
// past the bound, however the reply is framed.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  auto* sink = static_cast<Sink*>(out);
  const size_t bytes = size * n;
  if (bytes > sink->limit - sink->body->size()) {
    sink->over = true;
    return 0;
  }
  sink->body->append(data, bytes);
  return bytes;
}

int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(HttpSettings s) : s_(std::move(s)) {}
  ~CurlTransport() override {
    if (easy_) curl_->easy_cleanup(easy_);
  }

  HttpResponse Send(const HttpRequest& r) override {
    // One handle, reused, keeps the TLS connection alive between exchanges.
    std::lock_guard<std::mutex> lock(mu_);
    std::string error;
    if (!curl_ && !(curl_ = LoadCurl(error))) throw HttpFailure(error);
    const Curl& curl = *curl_;
    if (!easy_) easy_ = curl.easy_init();
    if (!easy_) throw HttpFailure("cannot start the HTTP client");
    CURL* c = easy_;
    curl.easy_reset(c);
    HttpResponse out;
    char err[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    if (!r.contentType.empty()) headers = curl.slist_append(headers, ("Content-Type: " + r.contentType).c_str());
    headers = curl.slist_append(headers, "Expect:");
    curl.easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s_.caFile.empty()) curl.easy_setopt(c, CURLOPT_CAINFO, s_.caFile.c_str());
    curl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, s_.connectTimeoutMs);
    curl.easy_setopt(c, CURLOPT_TIMEOUT_MS, s_.totalTimeoutMs);
    curl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl.easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    Sink sink{&out.body, s_.maxReplyBytes};
    curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // A Content-Length over the bound fails before the body is read.
    curl.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(s_.maxReplyBytes));
    curl.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl.easy_setopt(c, CURLOPT_XFERINFODATA, s_.cancel.get());
    if (r.method == "POST") {
      curl.easy_setopt(c, CURLOPT_POST, 1L);
      curl.easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
      curl.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
    } else {
      curl.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    CURLcode rc = curl.easy_perform(c);
    curl.slist_free_all(headers);
    if (sink.over || rc == CURLE_FILESIZE_EXCEEDED)
      throw HttpFailure("HTTP exchange failed: the reply is larger than " + std::to_string(s_.maxReplyBytes) +
                        " bytes");
    if (rc != CURLE_OK) {
      // The error buffer names hosts and causes, never the query string.
      std::string why = err[0] ? err : curl.easy_strerror(rc);
      throw HttpFailure("HTTP exchange failed: " + why);
    }
    curl.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
    return out;
  }

 private:
  HttpSettings s_;
  std::mutex mu_;
  const Curl* curl_ = nullptr;
  CURL* easy_ = nullptr;
};

}  // namespace

std::shared_ptr<HttpTransport> MakeCurlTransport(HttpSettings settings) {
  return std::make_shared<CurlTransport>(std::move(settings));
}

}  // namespace zorvat::platform
