#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace zorvat::platform {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string contentType;
  std::string body;  // UTF-8 bytes, sent as they are
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// A connection, TLS or time-limit failure: no HTTP answer at all. Its text
// never holds the request's URL.
struct HttpFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Our layer over an HTTPS client. Blocking: call it only away from the frame
// loop's thread.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Throws HttpFailure; any HTTP status is an answer.
  virtual HttpResponse Send(const HttpRequest& request) = 0;
};

// The largest reply the game reads. Its largest answer is a page of ten
// ranking records or twelve history records, each a few hundred bytes with
// the longest nickname the game writes: about 10 KB. 256 KiB leaves room for
// records written by other clients with long texts, yet keeps what a hostile
// or broken server can make the game hold to a quarter of a megabyte.
inline constexpr size_t kMaxReplyBytes = 256 * 1024;

struct HttpSettings {
  std::string caFile;  // PEM bundle to trust; empty: the system's store
  // A longer reply ends the exchange as an HttpFailure, as soon as its
  // Content-Length or its first bytes past the bound arrive.
  size_t maxReplyBytes = kMaxReplyBytes;
  long connectTimeoutMs = 4000;
  long totalTimeoutMs = 10000;
  // Set to abandon transfers in flight (the game is closing).
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

#ifdef __EMSCRIPTEN__
// The browser's fetch, which does TLS itself (caFile is not used). Blocks:
// only for a worker thread.
std::shared_ptr<HttpTransport> MakeFetchTransport(HttpSettings settings);
#else
// libcurl, TLS always verified.
std::shared_ptr<HttpTransport> MakeCurlTransport(HttpSettings settings);
#endif

// The transport the cloud client uses; set by the app or a test.
std::shared_ptr<HttpTransport> Http();
void SetHttp(std::shared_ptr<HttpTransport> transport);

// `url` with the values of its secret query members (access_token, secret)
// replaced by "***": the only form of a URL that may reach the log.
std::string RedactUrl(const std::string& url);

}  // namespace zorvat::platform
