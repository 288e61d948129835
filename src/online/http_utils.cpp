/*
 * Turns database commands into HTTP exchanges and the JSON replies into plain records. An
 * operation's command is wrapped with the environment id, posted with a token that a small probe
 * query has just tested, posted again if the token was refused, and then parsed. All of them share
 * the token cached in LoginIdentity::token. Transport failures and replies that are not JSON
 * objects raise, while a refusal by the service comes back as a normal record that callers must
 * test with IsOk.
 */
#include "online/http_utils.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/identity.h"
#include "platform/config.h"
#include "platform/http.h"

namespace zorvat {
namespace {

using nlohmann::json;

// With exceptions off, malformed text parses to a discarded value, which is not an object either,
// so broken JSON and a bare array or number end in the same error.
json ParseObject(const std::string& text) {
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) throw std::runtime_error("the reply is not a JSON object");
  return j;
}

// Lenient member readers: absent or of another type reads as empty.
std::optional<std::string> Text(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The value is read as 64 bits and range-checked before narrowing: 3000000000 gives 0, not a
// wrapped negative number. A fraction such as 12.5 also gives 0.
int Int(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return 0;
  auto v = it->get<long long>();
  if (v < INT32_MIN || v > INT32_MAX) return 0;
  return int(v);
}

// Elements that are not strings are dropped, so positions can shift: ["a", 1, "b"] yields two
// entries with "b" at index 1.
std::vector<std::string> Texts(const json& j, const char* key) {
  std::vector<std::string> out;
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return out;
  for (const auto& e : *it)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

std::string Api(const std::string& path) { return GetConfig().cloudApiHost + path; }

platform::HttpResponse Send(platform::HttpRequest req) {
  auto http = platform::Http();
  if (!http) throw std::runtime_error("no HTTP client");
  platform::HttpResponse res = http->Send(req);
  // Anything outside 200 to 299 raises, a redirect status included. The URL goes through RedactUrl
  // because its query string can carry the token or the app secret, and this message ends up in
  // logs.
  if (res.status < 200 || res.status > 299)
    throw std::runtime_error("HTTP status " + std::to_string(res.status) + " from " + platform::RedactUrl(req.url));
  return res;
}

}  // namespace

std::string HttpUtils::PostReq::ToJson() const {
  // Built by hand to keep the member order; dump() escapes and replaces bad UTF-8.
  return "{\"env\":" + json(env).dump(-1, ' ', false, json::error_handler_t::replace) +
         ",\"query\":" + json(query).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
}

HttpUtils::QueryResponse HttpUtils::QueryResponse::Parse(const std::string& text) {
  json j = ParseObject(text);
  return {Int(j, "errcode"), Text(j, "errmsg"), Texts(j, "data")};
}

HttpUtils::CountResponse HttpUtils::CountResponse::Parse(const std::string& text) {
  json j = ParseObject(text);
  return {Int(j, "errcode"), Text(j, "errmsg"), Int(j, "count")};
}

HttpUtils::AddResponse HttpUtils::AddResponse::Parse(const std::string& text) {
  json j = ParseObject(text);
  return {Int(j, "errcode"), Text(j, "errmsg"), Texts(j, "id_list")};
}

HttpUtils::DeleteResponse HttpUtils::DeleteResponse::Parse(const std::string& text) {
  json j = ParseObject(text);
  return {Int(j, "errcode"), Text(j, "errmsg"), Int(j, "deleted")};
}

HttpUtils::GetToken HttpUtils::GetToken::Parse(const std::string& text) {
  json j = ParseObject(text);
  return {Text(j, "access_token"), Int(j, "expires_in")};
}

HttpUtils::RankingListDo HttpUtils::RankingListDo::Parse(const std::string& text) {
  json j = ParseObject(text);
  return {Text(j, "userid").value_or(""), Text(j, "nickname").value_or(""), Int(j, "score"),
          Text(j, "time").value_or("")};
}

std::string HttpUtils::HttpPost(const std::string& url, const std::string& postDataStr) {
  return Send({"POST", url, "application/json", postDataStr}).body;
}

// The cached token is tried with a one-record query. Any answer other than "ok" leads to a new
// token request, whatever the reason, but a probe that raises ends the call before a token is
// requested.
std::string HttpUtils::getToken() {
  const Config& cfg = GetConfig();
  std::string& cache = LoginIdentity::token;
  if (!cache.empty()) {
    PostReq probe{cfg.cloudEnvId, "db.collection(\"zorvat_ranking_list\").limit(1).get()"};
    auto reply = QueryResponse::Parse(HttpPost(Api("/tcb/databasequery?access_token=") + cache, probe.ToJson()));
    if (IsOk(reply.errmsg)) return cache;
  }
  return online::RequestToken();
}

namespace online {

std::string RequestToken() {
  const Config& cfg = GetConfig();
  std::string& cache = LoginIdentity::token;
  platform::HttpRequest req{"GET", cfg.cloudTokenUrl, "", ""};
  if (cfg.cloudTokenUrl.empty()) {
    req.url = Api("/cgi-bin/token?grant_type=client_credential&appid=") + cfg.cloudAppId +
              "&secret=" + CloudAppSecret(cfg);
    req.contentType = "text/html;charset=UTF-8";
  }
  // A relay (a page cannot keep a secret) answers as the token request does.
  auto got = HttpUtils::GetToken::Parse(Send(std::move(req)).body);
  // A reply without a token leaves the cache as it was, so the return value can equal the old
  // token. Exchange relies on that to see that nothing new was had.
  if (got.access_token) cache = *got.access_token;
  return cache;
}

// Text that is not a JSON object counts as not refused. Exchange then hands it on and the
// operation's own Parse raises for it.
bool RefusedForItsToken(const std::string& reply) {
  json j = json::parse(reply, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return false;
  const int code = Int(j, "errcode");
  return code == 40001 || code == 40014 || code == 42001;
}

// The surrounding quotes are part of the result: a"b becomes "a\"b". Callers paste it straight
// into a command and add no quotes of their own.
std::string Literal(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {
// The probe runs before every operation, yet with many players on one app
// id another client's token request can end ours between the probe and the
// operation. A refused operation changed nothing, so it is sent once more
// with a token fetched for it (no probe: a token just issued is the
// latest), unless no other token could be had.
std::string Exchange(const char* op, const std::string& command) {
  const std::string body = HttpUtils::PostReq{GetConfig().cloudEnvId, command}.ToJson();
  const std::string base = Api(std::string("/tcb/") + op + "?access_token=");
  const std::string token = HttpUtils::getToken();
  std::string reply = HttpUtils::HttpPost(base + token, body);
  if (!RefusedForItsToken(reply)) return reply;
  const std::string fresh = RequestToken();
  // The same token would only be refused again, so the first refusal is returned. Otherwise the
  // second reply is final even if it is a refusal too, which limits an operation to two posts.
  if (fresh == token) return reply;
  return HttpUtils::HttpPost(base + fresh, body);
}
}  // namespace

QueryText QueryWithText(const std::string& command) {
  std::string text = Exchange("databasequery", command);
  return {text, HttpUtils::QueryResponse::Parse(text)};
}

CountText CountWithText(const std::string& command) {
  std::string text = Exchange("databasecount", command);
  return {text, HttpUtils::CountResponse::Parse(text)};
}

HttpUtils::QueryResponse Query(const std::string& command) { return QueryWithText(command).reply; }
HttpUtils::CountResponse Count(const std::string& command) { return CountWithText(command).reply; }
HttpUtils::AddResponse Add(const std::string& command) {
  return HttpUtils::AddResponse::Parse(Exchange("databaseadd", command));
}
HttpUtils::DeleteResponse Delete(const std::string& command) {
  return HttpUtils::DeleteResponse::Parse(Exchange("databasedelete", command));
}

}  // namespace online
}  // namespace zorvat
