#pragma once
// The HTTPS front of zorvat-cloud: one thread owns every socket (TLS
// handshakes, reading, writing, time limits) through epoll, and only a
// request that arrived whole goes to a worker. A slow or idle connection
// therefore holds a few KB and no thread; every phase has a deadline, every
// buffer a bound, and framing that HTTP/1.1 calls invalid ends the
// connection with 400.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace cloud {

struct FrontLimits {
  size_t max_head = 16 << 10;   // request line and headers, bytes
  size_t max_headers = 64;      // header lines
  size_t max_body = 1 << 20;    // decoded body, bytes
  int handshake_ms = 5000;      // TLS handshake
  int head_ms = 10000;          // from a request's first byte to its last header
  int body_ms = 10000;          // the whole body
  int idle_ms = 5000;           // keep-alive between requests
  int write_ms = 10000;         // sending one reply
  int linger_ms = 2000;         // reading what follows a refused request before closing
  size_t linger_bytes = 4 << 20;  // and at most this much of it
  int per_address = 16;         // open connections of one client address
  int max_connections = 1000;
  int workers = 4;
  size_t max_waiting = 256;     // whole requests waiting for a worker
};

struct FrontRequest {
  std::string method, target;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;
  std::string peer;  // client address, without the port
  // The value of the first header of that (lower-case) name, "" when absent.
  std::string header(const std::string& name) const;
};

struct FrontReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent as application/json unless status is 204
};

using FrontHandler = std::function<FrontReply(const FrontRequest&)>;
struct FrontHooks {
  FrontHandler handle;  // runs on a worker
  // The answer to a body over max_body, which is not read; the connection closes after it.
  FrontHandler body_too_large;
  // One line per answered request; `req.method`/`target` are empty for a
  // request that could not be parsed.
  std::function<void(const FrontRequest&, int status)> log;
};

class HttpFront {
 public:
  // Takes a reference on ctx.
  HttpFront(SSL_CTX* ctx, FrontLimits limits, FrontHooks hooks);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds and listens; port 0 picks one. Returns the port; throws.
  int bind(const std::string& host, int port);
  // Serves until stop(); call on a thread of its own.
  void run();
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Parses a request head (everything before the blank line, without it).
// Returns 0 when it is well-formed, else the status to refuse it with.
struct ParsedHead {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;
  bool chunked = false;
  int64_t content_length = 0;
  bool keep_alive = true;
  bool expect_continue = false;
};
int parse_head(std::string_view head, size_t max_headers, ParsedHead& out);

}  // namespace cloud
