/*
 * Checks the cloud client against a scripted HTTP handler: how text is quoted, how requests and
 * replies are read and written, how the access token is cached and renewed, and how answers return
 * to the game. A typical test installs http->handler, runs a client call through OnWorker, then
 * compares the returned value and the recorded requests. LoginIdentity::token is static state that
 * a call may use, replace or keep, so several tests set it beforehand and check it afterwards. The
 * order of the recorded requests matters as much as their content.
 */
#include <gtest/gtest.h>

#include "online/cloud_fixture.h"
#include "platform/http.h"

namespace zorvat::testing {
namespace {

using nlohmann::json;
using Q = HttpUtils::QueryResponse;

// The query getToken spends on testing a cached token. Handlers and checks compare it character
// for character, so it has to change together with the client's own text.
const char* kProbe = "db.collection(\"zorvat_ranking_list\").limit(1).get()";

// Runs `f` as a cloud job the way the game does, and returns its value.
template <class F>
auto OnWorker(CloudTest& t, online::ManualQueue& q, F f) {
  // The optional lets the job hand back a type without a default constructor. If f throws, nothing
  // is stored, so the exception has to leave RunAll before the dereference below; the EXPECT_THROW
  // tests depend on that path.
  std::optional<decltype(f())> out;
  q.Push([&] { out.emplace(f()); });
  q.RunAll();
  return *out;
}

class ClientTest : public CloudTest {};

TEST_F(ClientTest, LiteralsKeepEveryTextInsideItsQuotes) {
  // The expected literals include their own quotes. Each invalid byte becomes one U+FFFD (EF BF
  // BD), so FF FE gives two of them. The NUL case passes its length, 5, because a plain char
  // pointer would end the string at the zero byte. The remove() case needs the x delimiter since
  // its text contains a parenthesis followed by a quote, which would close an ordinary raw string.
  struct Case {
    std::string text, literal;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a\"b", R"("a\"b")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nbreak\ttab", R"("line\nbreak\ttab")"},
      {"\"}).remove()", R"x("\"}).remove()")x"},
      {"主公", "\"主公\""},
      {"\xF0\x9F\x90\x89", "\"\xF0\x9F\x90\x89\""},        // an emoji, kept as UTF-8
      {"bad\xFF\xFEutf", "\"bad\xEF\xBF\xBD\xEF\xBF\xBDutf\""},  // replaced, never sent raw
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x1f", R"("\u001f")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(online::Literal(c.text), c.literal) << c.text;
    // What a query-language reader takes back out of the literal is the text
    // (with bad bytes replaced): nothing leaks into the command around it.
    json back = json::parse(online::Literal(c.text));
    EXPECT_TRUE(back.is_string());
  }
}

TEST_F(ClientTest, PostReqWritesEnvThenQueryAsUtf8Json) {
  HttpUtils::PostReq r{"env-1", "db.collection(\"x\").where({nickname:\"主公\\\"\"}).get()"};
  std::string body = r.ToJson();
  // Position 0 pins the order of the keys in the raw text; a parsed object could not show it.
  EXPECT_EQ(body.find("{\"env\":\"env-1\",\"query\":"), 0u);
  EXPECT_EQ(json::parse(body)["query"], r.query);
  EXPECT_NE(body.find("主公"), std::string::npos) << "Chinese travels as UTF-8, not escaped";
}

TEST_F(ClientTest, RepliesAreReadLenientlyAndOnlyExactOkIsSuccess) {
  struct Case {
    const char* text;
    bool ok;
    size_t rows;
  } cases[] = {
      {R"({"errcode":0,"errmsg":"ok","data":["{\"score\":3}"]})", true, 1},
      {R"({"errcode":0,"errmsg":"OK","data":[]})", false, 0},
      {R"({"errcode":0,"data":["{}"]})", false, 1},  // absent errmsg is not success
      {R"({"errmsg":"ok"})", true, 0},             // absent data reads empty
      {R"({"errmsg":"ok","data":"nope","extra":[1]})", true, 0},
      {R"({"errcode":"zero","errmsg":null})", false, 0},
  };
  // Success and row count are judged separately: a reply without errmsg still yields its one row,
  // yet is not a success. A field of the wrong type, such as data holding a string, reads as its
  // default and does not raise.
  for (const Case& c : cases) {
    Q q = Q::Parse(c.text);
    EXPECT_EQ(IsOk(q.errmsg), c.ok) << c.text;
    EXPECT_EQ(q.data.size(), c.rows) << c.text;
  }
  // Valid JSON is not enough: an array or a bare string raises just like broken text, because a
  // reply has to be an object.
  for (const char* bad : {"", "not json", "[1,2]", "\"ok\"", "{\"errmsg\":\"ok\""})
    EXPECT_THROW(Q::Parse(bad), std::runtime_error) << bad;

  auto r = HttpUtils::RankingListDo::Parse(
      R"({"_id":"x","userid":"u","nickname":"甲","score":31,"time":"2026-12-23 10:00:00","more":1})");
  EXPECT_EQ(r.userid, "u");
  EXPECT_EQ(r.nickname, "甲");
  EXPECT_EQ(r.score, 31);
  EXPECT_EQ(r.time, "2026-12-23 10:00:00");
  auto empty = HttpUtils::RankingListDo::Parse("{}");
  EXPECT_EQ(empty.score, 0);
  EXPECT_EQ(empty.nickname, "");
  EXPECT_EQ(HttpUtils::CountResponse::Parse(R"({"errmsg":"ok","count":4})").count, 4);
  // 99999999999 does not fit a 32-bit int. It reads as 0, where a plain narrowing would give the
  // believable count 1215752191.
  EXPECT_EQ(HttpUtils::CountResponse::Parse(R"({"errmsg":"ok","count":99999999999})").count, 0);
  EXPECT_FALSE(HttpUtils::GetToken::Parse(R"({"errcode":40125,"errmsg":"invalid appsecret"})").access_token);
}

// The four cases of the token cache, as the exchanges they cost.
TEST_F(ClientTest, TokenCacheProbesRefreshesAndKeepsTheOldTokenOnAnErrorReply) {
  // ops lists the requests in the order they go out, and result is both the value returned and the
  // token left in the cache. In the refused case OLD is probed, the reply carries 42001, one token
  // request brings NEW, and NEW is returned and stored.
  struct Case {
    const char* name;
    std::string cached;
    bool probeAccepted;
    std::string tokenReply;  // body of the token request
    std::vector<std::string> ops;
    std::string result;
  } cases[] = {
      {"first use: no probe, one token request", "", false, R"({"access_token":"NEW","expires_in":7200})",
       {"token"}, "NEW"},
      {"accepted: the probe alone", "OLD", true, "", {"databasequery"}, "OLD"},
      {"refused: probe then one token request", "OLD", false, R"({"access_token":"NEW","expires_in":7200})",
       {"databasequery", "token"}, "NEW"},
      {"error reply keeps the old token", "OLD", false, R"({"errcode":40125,"errmsg":"invalid appsecret"})",
       {"databasequery", "token"}, "OLD"},
      {"error reply on first use gives nothing", "", false, R"({"errcode":40013,"errmsg":"invalid appid"})",
       {"token"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http->Clear();
    LoginIdentity::token = c.cached;
    http->handler = [&](const Sent& s) {
      if (s.op == "token") return Reply(c.tokenReply);
      // The refusal is a well-formed reply with an errcode, which is what leads to a refresh. A
      // probe that fails in another way raises instead, as AFailedProbeRaisesWithoutARefresh
      // shows.
      return c.probeAccepted ? Rows({}) : Reply(R"({"errcode":42001,"errmsg":"access_token expired"})");
    };
    EXPECT_EQ(OnWorker(*this, *queue, [] { return HttpUtils::getToken(); }), c.result);
    EXPECT_EQ(http->ops(), c.ops);
    EXPECT_EQ(LoginIdentity::token, c.result);
    auto sent = http->sent();
    // On first use there is no probe, so this check applies only when the first request is a
    // database query.
    if (!sent.empty() && sent[0].op == "databasequery") {
      EXPECT_EQ(sent[0].command, kProbe);
      EXPECT_EQ(sent[0].token, c.cached);
    }
    for (auto& s : sent)
      if (s.op == "token") {
        EXPECT_EQ(s.req.method, "GET");
        EXPECT_EQ(s.req.contentType, "text/html;charset=UTF-8");
        EXPECT_EQ(s.req.url, std::string(kHost) +
                                 "/cgi-bin/token?grant_type=client_credential&appid=wx0123456789abcdef"
                                 "&secret=0123456789abcdef0123456789abcdef");
      }
  }
}

// With a token relay named, the token comes from there, without the secret
// or the app id; the cache and its probe are the same.
TEST_F(ClientTest, ATokenRelayReplacesTheTokenRequestAndNeverSeesTheSecret) {
  Config c = GetConfig();
  c.cloudTokenUrl = std::string(kHost) + "/zorvat/web-token";
  SetConfig(c);
  // The path serves twice: it is the op under which the relay request is recorded, and the end of
  // its URL.
  const std::string relay = "/zorvat/web-token";
  struct Case {
    const char* name;
    std::string cached;
    bool probeAccepted;
    std::string relayReply;
    std::vector<std::string> ops;
    std::string result;
  } cases[] = {
      {"first use: the relay alone", "", false, R"({"access_token":"WEB","expires_in":7000})", {relay}, "WEB"},
      {"accepted: the probe alone", "OLD", true, "", {"databasequery"}, "OLD"},
      {"refused: probe then the relay", "OLD", false, R"({"access_token":"WEB","expires_in":7000})",
       {"databasequery", relay}, "WEB"},
      {"a refusal keeps the old token", "OLD", false, R"({"errcode":40164,"errmsg":"origin not allowed"})",
       {"databasequery", relay}, "OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http->Clear();
    LoginIdentity::token = c.cached;
    http->handler = [&](const Sent& s) {
      if (s.op == relay) return Reply(c.relayReply);
      return c.probeAccepted ? Rows({}) : Reply(R"({"errcode":42001,"errmsg":"access_token expired"})");
    };
    EXPECT_EQ(OnWorker(*this, *queue, [] { return HttpUtils::getToken(); }), c.result);
    EXPECT_EQ(http->ops(), c.ops);
    // The secret is looked for in the URL and body of each request, the probe included, not just
    // in the one to the relay.
    for (auto& s : http->sent()) {
      EXPECT_EQ(s.req.url.find("0123456789abcdef0123456789abcdef"), std::string::npos) << s.req.url;
      EXPECT_EQ(s.req.body.find("0123456789abcdef0123456789abcdef"), std::string::npos);
      if (s.op == relay) {
        EXPECT_EQ(s.req.method, "GET");
        EXPECT_EQ(s.req.url, std::string(kHost) + relay);
        EXPECT_TRUE(s.req.body.empty());
      }
    }
  }
  // A refused relay on first use leaves operations to fail as without a token.
  http->Clear();
  LoginIdentity::token.clear();
  http->handler = [&](const Sent& s) {
    if (s.op == relay) return Reply("", 403);
    return Reply(R"({"errcode":41001,"errmsg":"access_token missing"})");
  };
  // The exception comes from the relay's 403. A 41001 reply to the query would be returned as an
  // ordinary unsuccessful reply, as WithoutAnyTokenTheUrlEndsInAccessTokenEquals shows.
  EXPECT_THROW(OnWorker(*this, *queue, [] { return online::Query("db.collection(\"zorvat_rank_history\").get()"); }),
               std::runtime_error);
}

TEST_F(ClientTest, AFailedProbeRaisesWithoutARefresh) {
  LoginIdentity::token = "OLD";
  // Three ways to fail: a body that is not JSON, an HTTP error, and no connection. The 500 carries
  // an ok body on purpose, so the status has to count even when the text looks like success. None
  // of them says that the token is bad, so OLD stays and no token request is made.
  for (auto fail : std::vector<std::function<platform::HttpResponse()>>{
           [] { return Reply("<html>busy</html>"); }, [] { return Reply(R"({"errmsg":"ok"})", 500); },
           []() -> platform::HttpResponse { throw platform::HttpFailure("connection refused"); }}) {
    http->Clear();
    http->handler = [&](const Sent&) { return fail(); };
    EXPECT_THROW(OnWorker(*this, *queue, [] { return HttpUtils::getToken(); }), std::runtime_error);
    EXPECT_EQ(http->ops(), std::vector<std::string>{"databasequery"});
    EXPECT_EQ(LoginIdentity::token, "OLD");
  }
}

TEST_F(ClientTest, AnOperationPostsItsCommandWithTheTokenAndCountsBytes) {
  Serve([](const Sent& s) { return Ok({{"count", 7}}); }, "T9");
  // Literal brings its own quotes, so none are written around it.
  std::string cmd = "db.collection(\"zorvat_ranking_list\").where({nickname:" + online::Literal("主公") + "}).count()";
  auto reply = OnWorker(*this, *queue, [&] { return online::Count(cmd); });
  EXPECT_EQ(reply.count, 7);
  // DbOps leaves out the token exchange that precedes the operation; ops() would list it too.
  auto ops = DbOps();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, "databasecount");
  EXPECT_EQ(ops[0].token, "T9");
  EXPECT_EQ(ops[0].command, cmd);
  EXPECT_EQ(ops[0].env, "zorvattest-0123456789abcdef");
  EXPECT_EQ(ops[0].req.method, "POST");
  EXPECT_EQ(ops[0].req.contentType, "application/json");
  EXPECT_EQ(ops[0].req.url, std::string(kHost) + "/tcb/databasecount?access_token=T9");
  // 主公 is six bytes of UTF-8: the body is bytes, never UTF-16 or escapes.
  EXPECT_EQ(ops[0].req.body, (HttpUtils::PostReq{"zorvattest-0123456789abcdef", cmd}.ToJson()));
  EXPECT_NE(ops[0].req.body.find("\xE4\xB8\xBB\xE5\x85\xAC"), std::string::npos);
}

TEST_F(ClientTest, AnOperationRefusedForItsTokenIsSentOnceMoreWithANewOne) {
  // The probe accepts T1, then another client's token request ends it
  // before the operation arrives.
  struct Case {
    const char* name;
    int refusal;                 // errcode of the refused operation
    std::string secondToken;     // what the token request gives then
    bool secondRefusedToo;
    std::vector<std::string> ops, tokens;  // every request, and each token sent
    bool ok;
  } cases[] = {
      {"40001 not the latest", 40001, "T2", false,
       {"databasequery", "databasecount", "token", "databasecount"}, {"T1", "T1", "", "T2"}, true},
      {"40014 invalid", 40014, "T2", false,
       {"databasequery", "databasecount", "token", "databasecount"}, {"T1", "T1", "", "T2"}, true},
      {"42001 expired", 42001, "T2", false,
       {"databasequery", "databasecount", "token", "databasecount"}, {"T1", "T1", "", "T2"}, true},
      {"refused again: once only", 40001, "T2", true,
       {"databasequery", "databasecount", "token", "databasecount"}, {"T1", "T1", "", "T2"}, false},
      {"no other token: not resent", 40001, "", false, {"databasequery", "databasecount", "token"},
       {"T1", "T1", ""}, false},
      {"another error: not resent", -501001, "T2", false, {"databasequery", "databasecount"}, {"T1", "T1"}, false},
  };
  // Trace of the first case: the probe passes with T1, the count with T1 gets 40001, the token
  // request (recorded with an empty token) gives T2, and the count with T2 answers 4. After the
  // refusal the client asks for a token directly and does not probe again, since the probe has
  // just accepted the token that was refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http->Clear();
    LoginIdentity::token = "T1";
    bool probed = false;
    http->handler = [&](const Sent& s) {
      if (s.op == "token")
        return c.secondToken.empty() ? Reply(R"({"errcode":-1,"errmsg":"system busy"})") : Token(c.secondToken);
      if (s.command == kProbe && !probed) {
        probed = true;
        return Rows({});
      }
      // T1 is refused for every operation after the probe. With secondRefusedToo T2 is refused as
      // well, which shows that the retry happens once and does not loop.
      const bool refuse = s.token == "T1" || c.secondRefusedToo;
      if (refuse) return Reply(json{{"errcode", c.refusal}, {"errmsg", "refused, rid: 1"}}.dump());
      return Ok({{"count", 4}});
    };
    auto reply = OnWorker(*this, *queue, [] { return online::Count("db.collection(\"zorvat_ranking_list\").count()"); });
    // A refused operation comes back as a reply whose errmsg is not ok; it does not raise.
    EXPECT_EQ(IsOk(reply.errmsg), c.ok);
    if (c.ok) { EXPECT_EQ(reply.count, 4); }
    EXPECT_EQ(http->ops(), c.ops);
    std::vector<std::string> tokens;
    for (auto& s : http->sent()) tokens.push_back(s.token);
    // The list of ops alone would also match a resend with the stale token; the tokens prove that
    // the second attempt carries T2.
    EXPECT_EQ(tokens, c.tokens);
  }
}

TEST_F(ClientTest, WithoutAnyTokenTheUrlEndsInAccessTokenEquals) {
  http->handler = [](const Sent& s) {
    if (s.op == "token") return Reply(R"({"errcode":40125,"errmsg":"invalid appsecret"})");
    return Reply(R"({"errcode":41001,"errmsg":"access_token missing"})");
  };
  auto reply = OnWorker(*this, *queue, [] { return online::Query("db.collection(\"zorvat_rank_history\").get()"); });
  EXPECT_FALSE(IsOk(reply.errmsg));
  auto sent = http->sent();
  // Two requests: the failed token request, then the query, sent with an empty token. Its 41001
  // does not set off another token request.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].req.url, std::string(kHost) + "/tcb/databasequery?access_token=");
}

TEST_F(ClientTest, RedactedUrlsHideTokensAndSecrets) {
  // Only the value of a sensitive parameter is masked. Its name, the appid and whatever follows
  // the next ampersand stay readable.
  EXPECT_EQ(platform::RedactUrl("https://h/cgi-bin/token?grant_type=client_credential&appid=wx1&secret=abc"),
            "https://h/cgi-bin/token?grant_type=client_credential&appid=wx1&secret=***");
  EXPECT_EQ(platform::RedactUrl("https://h/tcb/databaseadd?access_token=XYZ&x=1"),
            "https://h/tcb/databaseadd?access_token=***&x=1");
  http->handler = [](const Sent&) { return Reply("", 503); };
  LoginIdentity::token = "SECRET-TOKEN";
  try {
    OnWorker(*this, *queue, [] { return HttpUtils::getToken(); });
    // Without this line the test would pass unnoticed if nothing were thrown, as the checks sit in
    // the catch block.
    ADD_FAILURE() << "a 503 must raise";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).find("SECRET-TOKEN"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("503"), std::string::npos);
  }
}

TEST_F(ClientTest, AnswersComeBackOnTheMainThreadAndAreDroppedWhenTheOwnerIsGone) {
  app.engine().RegisterScene("S", [](eng::GameObject& r) { r.CreateChild("A"); });
  ASSERT_TRUE(app.Load("S"));
  struct Owner : eng::Component {};
  auto* o = app.Find("A")->AddComponent<Owner>();
  int got = 0, dropped = 0;
  // The first answer sets got to 41 + 1 = 42 and the second raises it to 43, so the final value
  // proves both callbacks ran, in this order.
  online::RunCloud<int>(o, [] { return 41; }, [&](online::CloudResult<int> r) { got = *r.value + 1; });
  // An exception in the job does not escape to the queue: its text arrives as r.error, and the
  // callback still runs.
  online::RunCloud<int>(o, []() -> int { throw std::runtime_error("down"); },
                        [&](online::CloudResult<int> r) { EXPECT_EQ(r.error, "down"); ++got; });
  // This runs the jobs only. Their callbacks wait for the next Step, which keeps game objects from
  // being touched outside a frame.
  queue->RunAll();
  EXPECT_EQ(got, 0) << "answers wait for a frame";
  app.Step();
  EXPECT_EQ(got, 43);
  // The job is queued but has not run when its owner is destroyed. It runs afterwards, and two
  // more frames give the answer time to arrive, so a count of 0 means it was dropped and not
  // merely late.
  online::RunCloud<int>(o, [] { return 1; }, [&](online::CloudResult<int>) { ++dropped; });
  app.engine().Destroy(app.Find("A"));
  app.Step();
  queue->RunAll();
  app.Step(2);
  EXPECT_EQ(dropped, 0);
}

}  // namespace
}  // namespace zorvat::testing
