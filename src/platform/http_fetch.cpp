#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <mutex>

#include "platform/http.h"

namespace zorvat::platform {
namespace {

// The browser's fetch, synchronous on the calling worker thread. The
// browser does TLS and checks the certificate against its own store.
class FetchTransport : public HttpTransport {
 public:
  explicit FetchTransport(HttpSettings s) : s_(std::move(s)) {}

  HttpResponse Send(const HttpRequest& r) override {
    // A synchronous exchange on the page's own thread would freeze it.
    if (emscripten_is_main_browser_thread()) throw HttpFailure("HTTP exchange refused on the page's thread");
    if (s_.cancel->load()) throw HttpFailure("HTTP exchange abandoned");
    // As with libcurl, only HTTPS: the browser would also send plain HTTP.
    if (r.url.rfind("https://", 0) != 0) throw HttpFailure("HTTP exchange failed: not an https address");
    if (r.method.size() >= sizeof(emscripten_fetch_attr_t{}.requestMethod))
      throw HttpFailure("HTTP exchange failed: bad method");

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, r.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    const char* headers[] = {"Content-Type", r.contentType.c_str(), nullptr};
    if (!r.contentType.empty()) attr.requestHeaders = headers;
    if (r.method == "POST") {
      attr.requestData = r.body.data();
      attr.requestDataSize = r.body.size();
    }
    attr.timeoutMSecs = static_cast<unsigned long>(s_.totalTimeoutMs);
    emscripten_fetch_t* f = emscripten_fetch(&attr, r.url.c_str());
    if (!f) throw HttpFailure("cannot start the HTTP client");
    HttpResponse out;
    out.status = f->status;
    // A synchronous fetch gives no bytes before the last: the bound is
    // checked once the browser has them, before the game copies or reads any.
    const bool over = f->numBytes > 0 && uint64_t(f->numBytes) > s_.maxReplyBytes;
    if (f->data && f->numBytes > 0 && !over) out.body.assign(f->data, size_t(f->numBytes));
    emscripten_fetch_close(f);
    if (over)
      throw HttpFailure("HTTP exchange failed: the reply is larger than " + std::to_string(s_.maxReplyBytes) +
                        " bytes");
    // Status 0: no answer at all (no network, a refused certificate, or an
    // answer the browser withheld for want of CORS headers).
    if (out.status == 0) throw HttpFailure("HTTP exchange failed: no answer from the server");
    return out;
  }

 private:
  HttpSettings s_;
};

}  // namespace

std::shared_ptr<HttpTransport> MakeFetchTransport(HttpSettings settings) {
  return std::make_shared<FetchTransport>(std::move(settings));
}

}  // namespace zorvat::platform
