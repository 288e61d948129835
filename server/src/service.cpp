/*
 * Answers the HTTP API: hands out access tokens, checks them and runs database commands.
 * Service::handle applies the per-address limit, picks the endpoint by path and turns exceptions
 * into error replies. Both token endpoints get new tokens from issue_token, which stores their
 * hashes and deadlines in tokens_; check_token reads the same map for database requests. mu_
 * guards that token state. A database request passes token, body, envelope, rate and permission
 * checks before the store sees it.
 */
#include "service.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

namespace cloud {

namespace {

// Upper bound on remembered tokens, expired ones included; issue_token drops the oldest beyond it.
constexpr size_t kKeptTokens = 256;

// Returns the 32 raw digest bytes, not hex. They may include NUL, so the length is passed
// explicitly.
std::string sha256(const std::string& s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(s.data(), s.size(), md, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(md), len);
}

// Each byte gives two digits, high half first: 0xA7 becomes "a7", so 48 bytes make a token of 96
// characters. If the random source fails it throws, and handle() replies with that error.
std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), int(bytes)) != 1)
    throw CloudError(-1, "system busy");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) { out += hex[c >> 4]; out += hex[c & 15]; }
  return out;
}

// Null means the parameter is absent, which differs from present but empty. The pointer refers
// into p and is valid only as long as p is.
const std::string* param(const Params& p, const char* key) {
  auto it = p.find(key);
  return it == p.end() ? nullptr : &it->second;
}

// API errors travel with HTTP status 200 and are told apart by errcode; the unknown path and the
// refused origin build their own replies with 404 and 403.
HttpReply error(int code, const std::string& msg) { return {200, Service::error_body(code, msg)}; }

}  // namespace

bool secret_equal(const std::string& a, const std::string& b) {
  // Hash first so lengths do not show either; then compare in constant time.
  std::string ha = sha256(a), hb = sha256(b);
  // Both digests have the same length, so reading ha.size() bytes of hb stays in bounds whatever
  // the inputs were.
  return CRYPTO_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

std::string Service::error_body(int code, const std::string& msg) {
  Json j = {{"errcode", code}, {"errmsg", msg}};
  return j.dump();
}

// The second limiter argument is the burst: with the default rates, 20 * 5 = 100 requests per
// address and 10 * 5 = 50 per token.
Service::Service(ServiceConfig config, Store& store, std::function<Clock::time_point()> now)
    : config_(std::move(config)),
      store_(store),
      now_(std::move(now)),
      by_address_(config_.rate_per_address, config_.rate_per_address * kRateBurstSeconds),
      by_token_(config_.rate_per_token, config_.rate_per_token * kRateBurstSeconds) {}

HttpReply Service::handle(const std::string& method, const std::string& path, const Params& params,
                          const std::string& body, const std::string& origin, const std::string& peer) {
  try {
    // Token endpoints and database endpoints report the same rate limit with different codes, so
    // the kind of path is settled before the limiter is asked.
    bool token_path = path == "/cgi-bin/token" || path == "/zorvat/web-token";
    // In-process callers (tests) have no address.
    if (!peer.empty() && !by_address_.allow(peer, now_()))
      return token_path ? error(45011, "api minute-quota reach limit: too many requests from this address")
                        : error(-501003, "request quota exceeded: too many requests from this address");
    if (path == "/cgi-bin/token") return token(method, params);
    // With no origins configured the path falls through to the 404 below, as if the endpoint did
    // not exist.
    if (path == "/zorvat/web-token" && !config_.web_token_origins.empty()) return web_token(method, origin);
    static const std::pair<const char*, Op> ops[] = {{"/tcb/databasequery", Op::Query},
                                                      {"/tcb/databaseadd", Op::Add},
                                                      {"/tcb/databasedelete", Op::Delete},
                                                      {"/tcb/databasecount", Op::Count}};
    for (auto& [p, op] : ops)
      if (path == p) return database(op, method, params, body);
    return {404, error_body(-1, "not found")};
  } catch (const CloudError& e) {
    // CloudError is itself a std::exception, so its handler has to come first or its code and
    // message would be lost.
    return error(e.code, e.what());
  } catch (const std::exception& e) {
    // The detail goes to stderr only; the client gets a general message.
    std::fprintf(stderr, "zorvat-cloud: request failed: %s\n", e.what());
    return error(kSystemError, "system error");
  }
}

HttpReply Service::token(const std::string& method, const Params& params) {
  if (method != "GET") return error(43001, "require GET method");
  auto* grant = param(params, "grant_type");
  if (!grant || *grant != "client_credential") return error(40002, "invalid grant_type");
  auto* appid = param(params, "appid");
  if (!appid || appid->empty()) return error(41002, "appid missing");
  auto* secret = param(params, "secret");
  if (!secret || secret->empty()) return error(41004, "appsecret missing");
  if (*appid != config_.app_id) return error(40013, "invalid appid");
  if (!secret_equal(*secret, config_.app_secret)) return error(40125, "invalid appsecret");

  std::string tok = issue_token();
  Json j = {{"access_token", tok}, {"expires_in", config_.token_ttl}};
  return {200, j.dump()};
}

// Makes the new token current and shortens the life of the older ones. With a grace of 300 s: A is
// issued at 0 and B at 100, so A works until 400; C at 200 lets B work until 500 and cuts A off at
// 200.
std::string Service::issue_token(bool relay) {
  std::string tok = random_hex(48);
  std::string h = sha256(tok);
  auto now = now_();
  std::lock_guard lock(mu_);
  auto cur = tokens_.find(current_);
  if (cur != tokens_.end()) cur->second.superseded = now + std::chrono::seconds(config_.token_grace);
  // Tokens from before the previous one stop working at once.
  for (auto& [hash, st] : tokens_)
    if (hash != current_ && st.superseded > now) st.superseded = now;
  // The maximum time point means not superseded yet.
  tokens_[h] = TokenState{now + std::chrono::seconds(config_.token_ttl), Clock::time_point::max(), relay};
  current_ = h;
  issued_.push_back(h);
  // Each hash is in both containers, so they shrink together. The newest is at the back and is
  // never the one dropped.
  while (issued_.size() > kKeptTokens) {
    tokens_.erase(issued_.front());
    issued_.pop_front();
  }
  return tok;
}

// The Origin header is the browser's, which no page's script can set: a page
// of another site cannot get a token through its visitor's browser. A
// program outside a browser can send any Origin, so what this hands out is
// what any client of the public game can use anyway; the secret stays here.
HttpReply Service::web_token(const std::string& method, const std::string& origin) {
  if (method != "GET") return error(43001, "require GET method");
  const auto& allowed = config_.web_token_origins;
  if (origin.empty() || std::find(allowed.begin(), allowed.end(), origin) == allowed.end())
    return {403, error_body(40164, "origin not allowed")};
  // One relay answer at a time, so two pages arriving together share a token.
  std::lock_guard relay(relay_mu_);
  auto now = now_();
  bool current = false;
  {
    // Held only for this comparison: issue_token locks mu_ itself, and std::mutex cannot be locked
    // twice by one thread. The relay's token stops being current when the secret endpoint issues
    // another.
    std::lock_guard lock(mu_);
    current = !relay_token_.empty() && sha256(relay_token_) == current_;
  }
  // With a lifetime of 7200 s the stored token is reused while more than 1800 s remain; at 1800 or
  // less a new one is issued. Pages are told the time left, not the full lifetime.
  if (current && relay_expires_ - now > std::chrono::seconds(config_.token_ttl) / 4) {
    auto left = std::chrono::duration_cast<std::chrono::seconds>(relay_expires_ - now).count();
    return {200, Json{{"access_token", relay_token_}, {"expires_in", left}}.dump()};
  }
  relay_token_ = issue_token(true);
  relay_expires_ = now + std::chrono::seconds(config_.token_ttl);
  return {200, Json{{"access_token", relay_token_}, {"expires_in", config_.token_ttl}}.dump()};
}

// Expiry is tested before supersession, so a token past both deadlines gets 42001. A token is
// refused from the exact moment of its deadline. relay is set for any known token and left
// untouched for an unknown one.
int Service::check_token(const std::string& token, bool& relay) {
  auto now = now_();
  std::lock_guard lock(mu_);
  auto it = tokens_.find(sha256(token));
  if (it == tokens_.end()) return 40001;
  relay = it->second.relay;
  if (now >= it->second.expires) return 42001;
  if (now >= it->second.superseded) return 40001;
  return 0;
}

HttpReply Service::database(Op op, const std::string& method, const Params& params, const std::string& body) {
  if (method != "POST") return error(43002, "require POST method");
  auto* token = param(params, "access_token");
  if (!token || token->empty()) return error(41001, "access_token missing");
  bool relay = false;
  switch (check_token(*token, relay)) {
    case 0: break;
    case 42001: return error(42001, "access_token expired");
    default: return error(40001, "invalid credential, access_token is invalid or not latest");
  }
  if (body.empty()) return error(44002, "empty post data");
  // Repeated here because handle() can be called without the front in between.
  if (body.size() > kMaxBody) return error(40097, "invalid args: body larger than 1 MiB");
  // The false argument turns parse exceptions off; bad JSON comes back as a discarded value,
  // tested next.
  nlohmann::json req = nlohmann::json::parse(body, nullptr, false);
  if (req.is_discarded() || !req.is_object()) return error(47001, "data format error");
  auto env = req.find("env");
  auto query = req.find("query");
  if (env == req.end() || query == req.end()) return error(40101, "missing parameter: env and query");
  if (!env->is_string() || !query->is_string()) return error(47001, "data format error");
  if (env->get_ref<const std::string&>() != config_.env_id) return error(-501007, "invalid parameter: env not found");
  // Reached only with a valid token and envelope, so unknown tokens add no entries to this limiter
  // and malformed requests do not use up the quota. The key is the hash, so the token text is not
  // stored.
  if (!by_token_.allow(sha256(*token), now_(), relay ? kRelayShare : 1))
    return error(-501003, "request quota exceeded: too many requests with this access_token");
  // A command that cannot be accepted throws CloudError, which handle() turns into the reply.
  // check_command's result is not used, so a refusal has to be thrown as well, and it must run
  // before the store is touched.
  Command cmd = parse_command(query->get_ref<const std::string&>());
  check_command(cmd, relay ? Grant::Relay : Grant::Secret);
  Json reply = store_.execute(op, cmd);
  return {200, reply.dump()};
}

}  // namespace cloud
