#pragma once
// A cloud client with a scripted transport: every request is recorded and
// answered by the test's handler; the cloud queue runs only when pumped.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "engine/log.h"
#include "platform/identity.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "online/stale_records.h"
#include "platform/config.h"
#include "platform/http.h"

namespace zorvat::testing {

inline constexpr const char* kHost = "https://cloud.test";

// One request as the service saw it.
struct Sent {
  platform::HttpRequest req;
  // "token", "databasequery", "databaseadd", "databasedelete", "databasecount"
  std::string op;
  std::string token;    // access_token in the URL ("" when absent or empty)
  std::string command;  // the body's query ("" for the token request)
  std::string env;
};

inline Sent Describe(const platform::HttpRequest& r) {
  Sent s{r, "", "", "", ""};
  std::string path = r.url.substr(std::string(kHost).size());
  auto q = path.find('?');
  std::string base = path.substr(0, q);
  s.op = base == "/cgi-bin/token" ? "token" : base.rfind("/tcb/", 0) == 0 ? base.substr(5) : base;
  auto t = path.find("access_token=");
  if (t != std::string::npos) s.token = path.substr(t + 13);
  if (!r.body.empty()) {
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_object()) {
      s.command = j.value("query", "");
      s.env = j.value("env", "");
    }
  }
  return s;
}

class ScriptedHttp : public platform::HttpTransport {
 public:
  using Handler = std::function<platform::HttpResponse(const Sent&)>;
  Handler handler;

  platform::HttpResponse Send(const platform::HttpRequest& r) override {
    Sent s = Describe(r);
    {
      std::lock_guard<std::mutex> lock(mu_);
      sent_.push_back(s);
    }
    if (!handler) throw platform::HttpFailure("no route");
    return handler(s);
  }
  std::vector<Sent> sent() const {
    std::lock_guard<std::mutex> lock(mu_);
    return sent_;
  }
  std::vector<std::string> ops() const {
    std::vector<std::string> out;
    for (auto& s : sent()) out.push_back(s.op);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    sent_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<Sent> sent_;
};

inline platform::HttpResponse Reply(const std::string& body, long status = 200) { return {status, body}; }
inline platform::HttpResponse Ok(nlohmann::json extra = nlohmann::json::object()) {
  extra["errcode"] = 0;
  extra["errmsg"] = "ok";
  return {200, extra.dump()};
}
inline platform::HttpResponse Token(const std::string& t) {
  return {200, nlohmann::json{{"access_token", t}, {"expires_in", 7200}}.dump()};
}
// A query reply whose data are the JSON texts of `records`.
inline platform::HttpResponse Rows(const std::vector<nlohmann::json>& records, int total = -1) {
  nlohmann::json data = nlohmann::json::array();
  for (auto& r : records) data.push_back(r.dump());
  return Ok({{"pager", {{"Offset", 0}, {"Limit", 10}, {"Total", total < 0 ? int(records.size()) : total}}},
             {"data", data}});
}
inline nlohmann::json Record(const std::string& userid, const std::string& nickname, int score,
                             const std::string& time) {
  return {{"_id", "id-" + userid + "-" + time}, {"userid", userid}, {"nickname", nickname}, {"score", score},
          {"time", time}};
}

// Puts back what a cloud test changed of the process: the queue, the
// transport, the settings, the identity and the token cache.
inline void ForgetCloudState() {
  online::SetCloud(nullptr);
  online::ForgetStale();
  platform::SetHttp(nullptr);
  SetConfig(Config{});
  LoginIdentity::token.clear();
  LoginIdentity::isLogin = false;
  LoginIdentity::userId.clear();
  LoginIdentity::userNickName.clear();
  LoginIdentity::recalling = false;
}

// Sets the cloud settings, the scripted transport and a manual queue; the
// token cache starts empty and the identity logged in as "u1"/"玩家一".
class CloudTest : public ::testing::Test {
 protected:
  CloudTest() {
    Config c;
    c.cloudApiHost = kHost;
    c.cloudAppId = "wx0123456789abcdef";
    c.cloudAppSecret = "0123456789abcdef0123456789abcdef";
    c.cloudEnvId = "zorvattest-0123456789abcdef";
    SetConfig(c);
    http = std::make_shared<ScriptedHttp>();
    platform::SetHttp(http);
    auto q = std::make_unique<online::ManualQueue>();
    queue = q.get();
    online::SetCloud(std::move(q));
    LoginIdentity::token.clear();
    LoginIdentity::isLogin = true;
    LoginIdentity::userId = "u1";
    LoginIdentity::userNickName = "玩家一";
  }
  ~CloudTest() override { ForgetCloudState(); }

  // Runs every queued exchange, then the frames that take their answers,
  // until nothing more is queued.
  void Pump() {
    for (int i = 0; i < 20; ++i) {
      int ran = queue->RunAll();
      app.Step(2);
      if (ran == 0 && queue->Pending() == 0) return;
    }
  }

  // A handler that gives a token, accepts it in probes, and passes every
  // database operation to `db` (op, command) -> response.
  void Serve(std::function<platform::HttpResponse(const Sent&)> db, std::string token = "T1") {
    http->handler = [db, token](const Sent& s) -> platform::HttpResponse {
      if (s.op == "token") return Token(token);
      if (s.op == "databasequery" && s.command == "db.collection(\"zorvat_ranking_list\").limit(1).get()")
        return s.token == token ? Rows({}) : Reply(R"({"errcode":40001,"errmsg":"invalid credential"})");
      return db(s);
    };
  }

  // The database operations sent, probes and token requests left out.
  std::vector<Sent> DbOps() const {
    std::vector<Sent> out;
    for (auto& s : http->sent())
      if (s.op != "token" && s.command != "db.collection(\"zorvat_ranking_list\").limit(1).get()") out.push_back(s);
    return out;
  }

  zorvat::testing::GameHeadless app;
  eng::log::Capture log;
  std::shared_ptr<ScriptedHttp> http;
  online::ManualQueue* queue = nullptr;
};

}  // namespace zorvat::testing
