#pragma once
// The HTTP API without the transport: token issue and check, request
// envelope checks, and dispatch of database commands to the store.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <unordered_map>
#include <deque>

#include "policy.h"
#include "store.h"

namespace cloud {

struct ServiceConfig {
  std::string app_id = "zorvat-local";
  std::string app_secret;
  std::string env_id = "zorvat-local-env";
  int64_t token_ttl = 7200;   // seconds
  int64_t token_grace = 300;  // seconds the previous token stays valid
  // Pages of these origins get access tokens at /zorvat/web-token without
  // the secret (a static page cannot keep one); empty: no such endpoint.
  std::vector<std::string> web_token_origins;
  // Requests a second per client address and per token (bursts of five
  // seconds' worth); 0: no limit. The relay's one token is shared by every
  // page, so it gets kRelayShare times as much.
  double rate_per_address = 20;
  double rate_per_token = 10;
};

inline constexpr double kRateBurstSeconds = 5;
inline constexpr double kRelayShare = 5;

struct HttpReply {
  int status = 200;
  std::string body;  // JSON text
};

using Clock = std::chrono::steady_clock;
using Params = std::multimap<std::string, std::string>;

inline constexpr size_t kMaxBody = 1 << 20;

class Service {
 public:
  Service(ServiceConfig config, Store& store, std::function<Clock::time_point()> now = Clock::now);

  // `origin`: the request's Origin header ("" when absent); `peer`: the
  // client's address.
  HttpReply handle(const std::string& method, const std::string& path, const Params& params,
                   const std::string& body, const std::string& origin = "", const std::string& peer = "");

  static std::string error_body(int code, const std::string& msg);

 private:
  HttpReply token(const std::string& method, const Params& params);
  HttpReply web_token(const std::string& method, const std::string& origin);
  // A new token, which supersedes the current one; its text.
  std::string issue_token(bool relay = false);
  HttpReply database(Op op, const std::string& method, const Params& params, const std::string& body);
  // 0 when the token may be used, else the error code for it; `relay` tells
  // whether the relay issued it.
  int check_token(const std::string& token, bool& relay);

  struct TokenState {
    Clock::time_point expires;
    Clock::time_point superseded = Clock::time_point::max();  // valid until then
    bool relay = false;
  };

  ServiceConfig config_;
  Store& store_;
  std::function<Clock::time_point()> now_;
  RateLimiter by_address_, by_token_;
  std::mutex mu_;
  // Keyed by SHA-256 of the token, so a lookup leaks nothing about the token text.
  std::unordered_map<std::string, TokenState> tokens_;
  std::deque<std::string> issued_;  // hashes, oldest first; bounds tokens_
  std::string current_;
  // The relay's token: handed to every page while it is the current one and
  // has a quarter of its life left, so pages do not supersede each other.
  std::mutex relay_mu_;  // guards the two below; taken before mu_
  std::string relay_token_;
  Clock::time_point relay_expires_{};
};

// Equal-time comparison of secrets.
bool secret_equal(const std::string& a, const std::string& b);

}  // namespace cloud
