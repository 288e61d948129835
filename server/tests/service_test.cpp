// Token issue and the request envelope, without the network; time is a fake clock.
#include <gtest/gtest.h>

#include "server.h"
#include "service.h"

namespace cloud {
namespace {

// GoogleTest builds a new fixture for each test, so the clock, the stored records and the issued
// tokens start fresh and tests can run in any order. Within one test they do carry over from step
// to step.
class ServiceTest : public ::testing::Test {
 protected:
  // The token life is 7200 s and the grace for a replaced token is 300 s; the expiry tests compute
  // from both. The empty braces leave the list of page origins empty, which
  // WebTokenOnlyForTheNamedOrigins relies on for its 404. The lambda reads now at the moment of
  // the call, so a later advance() is seen by a service that already exists.
  ServiceTest()
      : store(":memory:", {"zorvat_ranking_list"}),
        // Rates have a test of their own; here they would only count the cases.
        service(ServiceConfig{"app1", "0123456789abcdef0123456789abcdef", "env1", 7200, 300, {}, 0, 0}, store,
                [this] { return now; }) {}

  // Sends no body, origin or peer. Json::parse throws on a reply that isn't JSON, which fails the
  // test, so error replies have to be JSON too.
  Json get(const std::string& path, const Params& p) { return Json::parse(service.handle("GET", path, p, "").body); }
  // An empty token leaves the parameter out altogether instead of sending it blank; that is how a
  // test asks for the missing-token error 41001.
  Json post(const std::string& op, const std::string& token, const std::string& body) {
    Params p;
    if (!token.empty()) p.emplace("access_token", token);
    return Json::parse(service.handle("POST", "/tcb/" + op, p, body).body);
  }
  // Has a side effect on the service: the new token replaces the current one, which from then on
  // works only for the grace time. Call it once and keep the result unless the replacement is what
  // is being tested.
  std::string token() {
    Json r = get("/cgi-bin/token",
                 {{"grant_type", "client_credential"}, {"appid", "app1"}, {"secret", "0123456789abcdef0123456789abcdef"}});
    // An error reply has no access_token, so a failed request gives "" here instead of throwing; a
    // later post() with it then goes out without a token.
    return r.value("access_token", "");
  }
  // Builds the JSON envelope around a query. Going through dump() escapes quotes and other special
  // characters, so a query can be passed as plain text.
  static std::string body(const std::string& query, const std::string& env = "env1") {
    return nlohmann::json{{"env", env}, {"query", query}}.dump();
  }
  // Moves time without waiting. A second Service made in a test with the same clock lambda moves
  // along with the fixture's own.
  void advance(int seconds) { now += std::chrono::seconds(seconds); }

  // Members are initialised in the order they are declared, whatever the constructor's list says.
  // now and store must stay above service, which is built from store and given a clock that reads
  // now.
  Clock::time_point now{};
  Store store;
  Service service;
};

// Covers the good reply first, then a table of refused requests, then the wrong HTTP method.
TEST_F(ServiceTest, TokenReplyAndErrors) {
  Json ok = get("/cgi-bin/token",
                {{"grant_type", "client_credential"}, {"appid", "app1"}, {"secret", "0123456789abcdef0123456789abcdef"}});
  ASSERT_EQ(ok.size(), 2u) << ok;  // exactly access_token and expires_in
  EXPECT_GE(ok["access_token"].get<std::string>().size(), 64u);
  // No time has passed since the issue, so the remaining life equals the configured 7200.
  EXPECT_EQ(ok["expires_in"], 7200);

  // Several rows have more than one fault, which pins the order of the checks: a wrong secret with
  // a missing or wrong grant_type still gives 40002, and with a missing appid 41002. The last two
  // rows try near misses of the secret, one differing in its final character and one being its
  // first 16 characters.
  const std::pair<Params, int> cases[] = {
      {{{"appid", "app1"}, {"secret", "x"}}, 40002},
      {{{"grant_type", "password"}, {"appid", "app1"}, {"secret", "x"}}, 40002},
      {{{"grant_type", "client_credential"}, {"secret", "x"}}, 41002},
      {{{"grant_type", "client_credential"}, {"appid", "app1"}}, 41004},
      {{{"grant_type", "client_credential"}, {"appid", "other"}, {"secret", "0123456789abcdef0123456789abcdef"}}, 40013},
      {{{"grant_type", "client_credential"}, {"appid", "app1"}, {"secret", "0123456789abcdef0123456789abcdee"}}, 40125},
      {{{"grant_type", "client_credential"}, {"appid", "app1"}, {"secret", "0123456789abcdef"}}, 40125},
  };
  for (auto& [params, code] : cases) {
    Json r = get("/cgi-bin/token", params);
    EXPECT_EQ(r["errcode"], code) << r;
    // The message is checked apart from the code, so that an error can't go out with the text of a
    // success.
    EXPECT_NE(r["errmsg"], "ok");
    EXPECT_FALSE(r.contains("access_token"));
  }
  // The real service's codes: 43001 asks for GET, 43002 for POST.
  EXPECT_EQ(Json::parse(service.handle("POST", "/cgi-bin/token", {}, "").body),
            (Json{{"errcode", 43001}, {"errmsg", "require GET method"}}));
}

// Runs along one timeline: t1 is issued at 0 s, t2 at 1000 s, t3 and t4 both at 1301 s. Each check
// depends on the advances before it, so a changed step shifts the ones that follow.
TEST_F(ServiceTest, TokenLifetimeAndGrace) {
  const std::string q = body("db.collection('zorvat_ranking_list').count()");
  std::string t1 = token();
  EXPECT_EQ(post("databasecount", t1, q)["errcode"], 0);
  advance(1000);
  std::string t2 = token();
  // Now at 1299 s, 299 s after t2 replaced t1 and so just inside the grace of 300 s.
  advance(299);
  EXPECT_EQ(post("databasecount", t1, q)["errcode"], 0) << "previous token works during the grace time";
  // Now at 1301 s, 301 s after the replacement. t1 is refused although its own life would have run
  // to 7200 s: the grace ends it sooner. The exact edge of 300 s is not tested.
  advance(2);
  EXPECT_EQ(post("databasecount", t1, q)["errcode"], 40001);
  EXPECT_EQ(post("databasecount", t2, q)["errcode"], 0);

  // A third token ends the first one's grace at once, keeps the second's.
  std::string t3 = token();
  // No time passes between t3 and t4, so t2 is refused below because two newer tokens exist, not
  // because its 300 s ran out. One previous token is kept at a time.
  std::string t4 = token();
  EXPECT_EQ(post("databasecount", t3, q)["errcode"], 0);
  EXPECT_EQ(post("databasecount", t2, q)["errcode"], 40001);

  // Exactly 7200 s after t4 was issued, which already counts as expired. The current token that
  // ran out gives 42001, while one that was replaced or never issued gives 40001, and a request
  // without one gives 41001.
  advance(7200);
  EXPECT_EQ(post("databasecount", t4, q)["errcode"], 42001);
  EXPECT_EQ(post("databasecount", "deadbeef", q)["errcode"], 40001);
  EXPECT_EQ(post("databasecount", "", q)["errcode"], 41001);
}

// The token is good throughout, so the refusals come from the request body or, further down, from
// the method and the path.
TEST_F(ServiceTest, EnvelopeErrors) {
  std::string t = token();
  // A member of the wrong type gives 47001, but a missing query gives 40101. The oversized row has
  // a query of kMaxBody characters, so the envelope around it takes the body past the limit. The
  // get() row is a valid query sent to the count operation, which doesn't match it. The raw string
  // marked J needs that delimiter because its text contains a parenthesis followed by a quote,
  // which would end a plain one.
  const std::pair<std::string, int> cases[] = {
      {"", 44002},
      {"not json", 47001},
      {"[1,2]", 47001},
      {R"J({"env": 1, "query": "db.collection('zorvat_ranking_list').count()"})J", 47001},
      {R"({"env": "env1", "query": ["x"]})", 47001},
      {R"({"env": "env1"})", 40101},
      {body("db.collection('zorvat_ranking_list').count()", "other-env"), -501007},
      {body(std::string(kMaxBody, 'x')), 40097},
      {body("db.collection('zorvat_ranking_list').get()"), kInvalidCommand},
      {body("db.collection('missing').count()"), kNoCollection},
  };
  for (auto& [b, code] : cases) {
    Json r = post("databasecount", t, b);
    // Cut to 80 characters so that a failure on the oversized row doesn't print the whole body.
    EXPECT_EQ(r["errcode"], code) << b.substr(0, 80);
    EXPECT_NE(r["errmsg"], "ok");
  }
  Params p{{"access_token", t}};
  EXPECT_EQ(Json::parse(service.handle("GET", "/tcb/databasequery", p, "").body),
            (Json{{"errcode", 43002}, {"errmsg", "require POST method"}}));
  // An unknown operation is answered by the HTTP status, unlike the wrong method just above, which
  // is checked by its errcode.
  EXPECT_EQ(service.handle("POST", "/tcb/databasewhatever", p, "{}").status, 404);
  // After the refusals the same token still works and the collection is still empty. A missing
  // count would read as null, which is not equal to 0, so this also proves that the member is
  // there.
  EXPECT_EQ(post("databasecount", t, body("db.collection('zorvat_ranking_list').count()"))["count"], 0);
}

// The token relay: only a page of a named origin gets a token, without the
// secret; with no origin named the endpoint does not exist.
TEST_F(ServiceTest, WebTokenOnlyForTheNamedOrigins) {
  const std::string page = "http://localhost:8080";
  ServiceConfig with_relay{"app1", "0123456789abcdef0123456789abcdef", "env1", 7200, 300, {page}};
  // A second service on the same store and clock but with its own tokens; the fixture's service
  // stays without origins and serves as the disabled case.
  Service relay(with_relay, store, [this] { return now; });
  struct Case {
    const char* what;
    // A pointer, so that a row can pick its service and the loop can call the non-const handle()
    // through a const Case.
    Service* service;
    std::string method, origin;
    // The HTTP status and the errcode are separate: a wrong origin gives 403 with 40164, while a
    // POST from the allowed origin gives 200 with 43001 in the body.
    int status;
    int errcode;  // 0: a token
  } cases[] = {
      {"allowed origin", &relay, "GET", page, 200, 0},
      {"another origin", &relay, "GET", "https://evil.example", 403, 40164},
      {"same host, another port", &relay, "GET", "http://localhost:8081", 403, 40164},
      {"no origin", &relay, "GET", "", 403, 40164},
      {"allowed origin, POST", &relay, "POST", page, 200, 43001},
      {"relay not enabled", &service, "GET", page, 404, -1},
  };
  const std::string q = body("db.collection('zorvat_ranking_list').count()");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpReply r = c.service->handle(c.method, "/zorvat/web-token", {}, "", c.origin);
    EXPECT_EQ(r.status, c.status);
    // Parsed before the cases split, so the 403 and 404 replies must carry JSON as well.
    Json j = Json::parse(r.body);
    if (c.errcode == 0) {
      ASSERT_EQ(j.size(), 2u) << j;  // the token request's reply form
      EXPECT_EQ(j["expires_in"], 7200);
      Params p{{"access_token", j["access_token"].get<std::string>()}};
      // Uses the token on the relay that issued it, to prove that it is a working one and not just
      // a reply of the right shape.
      EXPECT_EQ(Json::parse(relay.handle("POST", "/tcb/databasecount", p, q).body)["errcode"], 0);
    } else {
      EXPECT_EQ(j["errcode"], c.errcode) << j;
      EXPECT_FALSE(j.contains("access_token"));
    }
  }
}

// Pages share the relay's token while it is current and has a quarter of
// its life left, so one page never ends another's.
TEST_F(ServiceTest, WebTokenIsSharedUntilReplaced) {
  const std::string page = "https://game.example";
  Service relay(ServiceConfig{"app1", "0123456789abcdef0123456789abcdef", "env1", 7200, 300, {page}}, store,
                [this] { return now; });
  // Hides the fixture's get() within this test: it takes no arguments and asks the relay, as a
  // page of the allowed origin.
  auto get = [&] { return Json::parse(relay.handle("GET", "/zorvat/web-token", {}, "", page).body); };
  Json a = get();
  advance(1000);
  Json b = get();
  EXPECT_EQ(b["access_token"], a["access_token"]);
  // A shared token is reported with the life it has left, 7200 - 1000 = 6200, not with a full one.
  EXPECT_EQ(b["expires_in"], 6200);
  advance(4400);  // 1800 s left: a quarter, no more
  Json c = get();
  // The clock stands at 5400 s and a quarter of 7200 is 1800, so exactly a quarter left already
  // brings a new token; sharing needs more than that.
  EXPECT_NE(c["access_token"], a["access_token"]);
  EXPECT_EQ(c["expires_in"], 7200);
  // A token fetched with the secret supersedes the relay's; the next page gets a new one.
  Json d = Json::parse(relay.handle("GET", "/cgi-bin/token", {{"grant_type", "client_credential"}, {"appid", "app1"},
                                     {"secret", "0123456789abcdef0123456789abcdef"}}, "").body);
  Json e = get();
  // c is unexpired and within its grace time here, but no longer the current token, so it must not
  // be handed out again. Nor may the page receive d, since a token fetched with the secret has
  // wider rights.
  EXPECT_NE(e["access_token"], c["access_token"]);
  EXPECT_NE(e["access_token"], d["access_token"]);
}

// What any token may do to the game's collections, and what the relay's
// tokens may not. Each of these once went through.
TEST_F(ServiceTest, WhatATokenMayDo) {
  const std::string page = "http://localhost:8080";
  // The two zeros turn the rate limits off; the table below sends more requests at one moment than
  // a limit might let through.
  Service relay(ServiceConfig{"app1", "0123456789abcdef0123456789abcdef", "env1", 7200, 300, {page}, 0, 0}, store,
                [this] { return now; });
  // The two tokens come from different services, so fetching one doesn't replace the other. Both
  // services work on the same store, where records added by one row remain for the rows after it.
  std::string secret_token = token();
  std::string relay_token =
      Json::parse(relay.handle("GET", "/zorvat/web-token", {}, "", page).body)["access_token"].get<std::string>();
  const std::string rl = "db.collection('zorvat_ranking_list')", rh = "db.collection('zorvat_rank_history')";
  // The extra members are pasted in as they are, so a non-empty argument has to begin with a
  // comma.
  auto rec = [](const std::string& members) {
    return "{userid: 'u1', nickname: '甲', score: 31, time: '2024-05-01 10:00:00'" + members + "}";
  };
  // Arguments are query text, not values: a string brings its own single quotes. That lets a row
  // pass 7 as a user id or '31' as a score to test the types.
  auto with = [](const std::string& userid, const std::string& score, const std::string& time) {
    return "{userid: " + userid + ", score: " + score + ", time: " + time + "}";
  };
  const std::string t = "'2024-05-01 10:00:00'";
  const std::string dr = "db.collection('zorvat_daily_ranking')";
  // Only the day and the number left vary; the other members are valid, so a refusal is down to
  // one of these two.
  auto daily = [](const std::string& day, const std::string& left) {
    return "{userid: 'u1', nickname: '甲', day: " + day + ", left: " + left + ", score: 40, time: '2024-05-01 10:00:00'}";
  };
  // Rows often come as pairs around a limit. A score of 2147483647 passes and 2147483648 does not;
  // left passes at 32 but not at 0 or 33; 2024-02-29 passes and 2023-02-29 does not. A removal
  // passes when it names one non-empty userid by equality, with or without a further condition on
  // _id.
  struct Case {
    const char* what;
    const char* op;
    std::string query;
    // The codes differ where the relay's token is held tighter. It may not add two records at
    // once, even good ones, which is why the row with one bad record of two gives kNoPermission
    // for it and kInvalidParameter for the other. A limit of 12 and three orders pass for it; 100
    // and four do not.
    int secret, relay;  // errcode for a token fetched with the secret, and for the relay's
  } cases[] = {
      // the game's own commands
      {"add", "databaseadd", rl + ".add({data: [" + rec("") + "]})", 0, 0},
      {"add to the history", "databaseadd", rh + ".add({data: [" + rec("") + "]})", 0, 0},
      {"page", "databasequery", rl + ".limit(10).skip(0).orderBy('score', 'desc').get()", 0, 0},
      {"own record", "databasequery", rl + ".where({userid: 'u1'}).get()", 0, 0},
      {"count above", "databasecount", rl + ".where({score: _.gt(31)}).count()", 0, 0},
      {"history", "databasequery", rh + ".where({userid: 'u1'}).limit(12).orderBy('time', 'desc').get()", 0, 0},
      {"probe", "databasequery", rl + ".limit(1).get()", 0, 0},
      {"remove the older ones", "databasedelete", rl + ".where({userid: 'u1', _id: _.neq('x')}).remove()", 0, 0},
      {"remove the seen ones", "databasedelete", rl + ".where({userid: 'u1', _id: _.in(['x', 'y'])}).remove()", 0, 0},
      {"delete own data", "databasedelete", rh + ".where({userid: 'u1'}).remove()", 0, 0},
      {"a leap day", "databaseadd", rl + ".add({data: " + with("'u1'", "20", "'2024-02-29 23:59:59'") + "})", 0, 0},
      {"a score of 0 and the largest", "databaseadd",
       rl + ".add({data: [" + with("'u1'", "0", t) + "," + with("'u2'", "2147483647", t) + "]})", 0, kNoPermission},
      {"daily add", "databaseadd", dr + ".add({data: [" + daily("'2024-05-01'", "3") + "]})", 0, 0},
      {"daily top ten", "databasequery",
       dr + ".where({day: '2024-05-01'}).orderBy('left', 'asc').orderBy('score', 'desc').orderBy('time', 'asc')"
            ".limit(10).get()",
       0, 0},
      {"daily place", "databasecount", dr + ".where({day: '2024-05-01', left: 3, score: _.gt(40)}).count()", 0, 0},
      {"daily older ones", "databasedelete", dr + ".where({userid: 'u1', _id: _.in(['x'])}).remove()", 0, 0},
      {"daily: a day with a time", "databaseadd", dr + ".add({data: " + daily(t, "3") + "})", kInvalidParameter,
       kInvalidParameter},
      {"daily: no such day", "databaseadd", dr + ".add({data: " + daily("'2023-02-29'", "3") + "})",
       kInvalidParameter, kInvalidParameter},
      {"daily: no day", "databaseadd", dr + ".add({data: {userid: 'u1', left: 3, score: 1, time: " + t + "}})",
       kInvalidParameter, kInvalidParameter},
      {"daily: negative pieces", "databaseadd", dr + ".add({data: " + daily("'2024-05-01'", "-1") + "})",
       kInvalidParameter, kInvalidParameter},
      {"daily: no piece left", "databaseadd", dr + ".add({data: " + daily("'2024-05-01'", "0") + "})",
       kInvalidParameter, kInvalidParameter},
      {"daily: more pieces than the board", "databaseadd", dr + ".add({data: " + daily("'2024-05-01'", "33") + "})",
       kInvalidParameter, kInvalidParameter},
      {"daily: the whole board", "databaseadd", dr + ".add({data: " + daily("'2024-05-01'", "32") + "})", 0, 0},
      {"daily: remove a day", "databasedelete", dr + ".where({day: '2024-05-01'}).remove()", kNoPermission,
       kNoPermission},
      // erasing the others
      {"remove everyone", "databasedelete", rl + ".where({_id: _.neq('')}).remove()", kNoPermission, kNoPermission},
      {"remove all but one", "databasedelete", rl + ".where({userid: _.neq('u1')}).remove()", kNoPermission,
       kNoPermission},
      {"remove some players", "databasedelete", rl + ".where({userid: _.in(['u1', 'u2'])}).remove()", kNoPermission,
       kNoPermission},
      {"remove by an empty user id", "databasedelete", rl + ".where({userid: ''}).remove()", kNoPermission,
       kNoPermission},
      {"remove by doc", "databasedelete", rl + ".doc('x').remove()", kNoPermission, kNoPermission},
      {"remove by score", "databasedelete", rl + ".where({score: _.gte(0)}).remove()", kNoPermission, kNoPermission},
      // records not of the game's form
      {"score past 2^53", "databaseadd", rl + ".add({data: " + with("'u2'", "9007199254740993", t) + "})",
       kInvalidParameter, kInvalidParameter},
      {"score past 32 bits", "databaseadd", rl + ".add({data: " + with("'u2'", "2147483648", t) + "})",
       kInvalidParameter, kInvalidParameter},
      {"negative score", "databaseadd", rl + ".add({data: " + with("'u2'", "-1", t) + "})", kInvalidParameter,
       kInvalidParameter},
      {"fractional score", "databaseadd", rl + ".add({data: " + with("'u2'", "31.5", t) + "})", kInvalidParameter,
       kInvalidParameter},
      {"score as text", "databaseadd", rl + ".add({data: " + with("'u2'", "'31'", t) + "})", kInvalidParameter,
       kInvalidParameter},
      {"user id a number", "databaseadd", rl + ".add({data: " + with("7", "31", t) + "})", kInvalidParameter,
       kInvalidParameter},
      {"empty user id", "databaseadd", rl + ".add({data: " + with("''", "31", t) + "})", kInvalidParameter,
       kInvalidParameter},
      {"no user id", "databaseadd", rl + ".add({data: {score: 31, time: " + t + "}})", kInvalidParameter,
       kInvalidParameter},
      {"no time", "databaseadd", rl + ".add({data: {userid: 'u2', score: 31}})", kInvalidParameter, kInvalidParameter},
      {"month 13", "databaseadd", rl + ".add({data: " + with("'u2'", "31", "'2024-13-01 10:00:00'") + "})",
       kInvalidParameter, kInvalidParameter},
      {"not a leap year", "databaseadd", rl + ".add({data: " + with("'u2'", "31", "'2023-02-29 10:00:00'") + "})",
       kInvalidParameter, kInvalidParameter},
      {"another form of time", "databaseadd", rl + ".add({data: " + with("'u2'", "31", "'05/01/2024 10:00:00'") + "})",
       kInvalidParameter, kInvalidParameter},
      {"a member the game does not write", "databaseadd", rl + ".add({data: [" + rec(", admin: true") + "]})",
       kInvalidParameter, kInvalidParameter},
      {"a long nickname", "databaseadd",
       rl + ".add({data: {userid: 'u2', nickname: '" + std::string(101, 'n') + "', score: 1, time: " + t + "}})",
       kInvalidParameter, kInvalidParameter},
      {"one bad record of two", "databaseadd", rl + ".add({data: [" + rec("") + "," + with("'u2'", "-5", t) + "]})",
       kInvalidParameter, kNoPermission},
      // collections that are not the game's
      {"junk collection", "databaseadd", "db.collection('junk').add({data: " + rec("") + "})", kNoCollection,
       kNoCollection},
      {"reading a junk collection", "databasequery", "db.collection('junk').get()", kNoCollection, kNoCollection},
      // more than a page of the game asks
      {"a chosen _id", "databaseadd", rl + ".add({data: [" + rec(", _id: 'mine'") + "]})", 0, kNoPermission},
      {"a large page", "databasequery", rl + ".limit(100).get()", 0, kNoPermission},
      {"doc()", "databasequery", rl + ".doc('mine').get()", 0, kNoPermission},
      {"four orders", "databasequery",
       rl + ".orderBy('score', 'desc').orderBy('time', 'asc').orderBy('userid', 'asc').orderBy('nickname', 'asc').get()",
       0, kNoPermission},
      {"a member not in records", "databasecount", rl + ".where({secret: 1}).count()", 0, kNoPermission},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each row, since earlier accepted commands may have changed the store.
    uint64_t before = store.checksum();
    Json by_secret = post(c.op, secret_token, body(c.query));
    EXPECT_EQ(by_secret["errcode"], c.secret) << by_secret;
    // A refused command must leave the store untouched. For the row with one bad record of two
    // this means that the good record isn't kept either. Accepted commands aren't compared, as a
    // read or a removal without a match may change nothing.
    if (c.secret != 0) {
      EXPECT_EQ(store.checksum(), before);
    }
    // Taken again because the same command has just run with the other token and may have written.
    before = store.checksum();
    Params p{{"access_token", relay_token}};
    // Sent to the relay, not through post(), because the relay is the service that issued this
    // token.
    Json by_relay = Json::parse(relay.handle("POST", std::string("/tcb/") + c.op, p, body(c.query)).body);
    EXPECT_EQ(by_relay["errcode"], c.relay) << by_relay;
    if (c.relay != 0) {
      EXPECT_EQ(store.checksum(), before);
    }
  }
}

// A rate per client address and per token: the burst, then refusals, then
// again as time passes; other addresses and tokens are not held up.
TEST_F(ServiceTest, RequestsAreRateLimited) {
  const std::string q = body("db.collection('zorvat_ranking_list').count()");
  ServiceConfig cfg{"app1", "0123456789abcdef0123456789abcdef", "env1", 7200, 300, {"https://p.example"}};
  // Requests per second. The burst is five seconds' worth, so an address gets 4 * 5 = 20 at once
  // and a token 2 * 5 = 10. The low rates keep the loops below short.
  cfg.rate_per_address = 4;
  cfg.rate_per_token = 2;
  Service limited(cfg, store, [this] { return now; });
  // Gives "" when the request is refused, which the loop further down uses to count the tokens
  // issued.
  auto tok = [&](const std::string& peer) {
    return Json::parse(limited.handle("GET", "/cgi-bin/token",
                                      {{"grant_type", "client_credential"}, {"appid", "app1"},
                                       {"secret", "0123456789abcdef0123456789abcdef"}}, "", "", peer).body)
        .value("access_token", "");
  };
  auto count = [&](const std::string& t, const std::string& peer) {
    return Json::parse(limited.handle("POST", "/tcb/databasecount", {{"access_token", t}}, q, "", peer).body)["errcode"];
  };
  std::string t = tok("10.0.0.1");
  int ok = 0;
  // A new address for each request keeps the address limit out of the way, so the token's limit
  // alone decides: 10 of the 30 pass.
  for (int i = 0; i < 30; ++i) ok += count(t, "10.0.0." + std::to_string(2 + i)) == 0;
  EXPECT_EQ(ok, 2 * 5) << "a token's burst: five seconds' worth";
  // This address has sent nothing before, so the refusal is the token's.
  EXPECT_EQ(count(t, "10.0.1.1"), -501003);
  // One second at 2 per second frees enough for another request.
  advance(1);
  EXPECT_EQ(count(t, "10.0.1.1"), 0);

  int from_one = 0;
  for (int i = 0; i < 40; ++i) {
    std::string own = tok("10.0.2.1");  // one address; every token new
    from_one += !own.empty();
  }
  // The clock stands still during the loop, so nothing is regained and 20 of the 40 requests get a
  // token.
  EXPECT_EQ(from_one, 4 * 5);
  // The request has no parameters, which would otherwise give 40002; getting 45011 shows that the
  // rate is checked first.
  EXPECT_EQ(Json::parse(limited.handle("GET", "/cgi-bin/token", {}, "", "", "10.0.2.1").body)["errcode"], 45011);
  EXPECT_FALSE(tok("10.0.2.2").empty()) << "another address";

  // The relay's token is every page's: it gets five times a token's share.
  std::string page = Json::parse(limited.handle("GET", "/zorvat/web-token", {}, "", "https://p.example", "10.0.3.1").body)
                         .value("access_token", "");
  // Stops the test here, as the counts below would mean nothing with an empty token.
  ASSERT_FALSE(page.empty());
  int relay_ok = 0;
  for (int i = 0; i < 100; ++i) relay_ok += count(page, "10.0.4." + std::to_string(i)) == 0;
  // 2 per second, times five for the relay's share, times five seconds of burst: 50 of the 100
  // requests, again with a new address for each.
  EXPECT_EQ(relay_ok, 2 * 5 * 5);
}

TEST(ServerText, QueryParamsAndRedaction) {
  // An encoded %2B becomes a plus sign while a bare plus becomes a space. A name without an equals
  // sign gets an empty value, and an empty name is kept.
  Params p = query_params("/tcb/databasequery?access_token=a%2Bb&x=1+2&flag&=v");
  EXPECT_EQ(p, (Params{{"access_token", "a+b"}, {"x", "1 2"}, {"flag", ""}, {"", "v"}}));
  EXPECT_TRUE(query_params("/cgi-bin/token").empty());
  // Broken escapes stay as they were written: zz is not hexadecimal and %4 is cut short.
  EXPECT_EQ(query_params("/p?a=%zz%4")  , (Params{{"a", "%zz%4"}}));

  std::string line = redacted_target("/cgi-bin/token", {{"appid", "a"}, {"secret", "s3cr3t"}, {"access_token", "Tk9zzq"}});
  EXPECT_EQ(line.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(line.find("Tk9zzq"), std::string::npos);
  // The parameter's name stays readable and its value alone is masked.
  EXPECT_NE(line.find("secret=***"), std::string::npos);
  // Line breaks are tried in both the path and a value, as either could split the result over
  // several lines.
  EXPECT_EQ(redacted_target("/x\n", {{"k", "a\r\nb"}}).find_first_of("\r\n"), std::string::npos);
}

// The unequal pairs cover a difference in the last character, one string being the start of the
// other, and an empty string against a non-empty one.
TEST(SecretCompare, EqualOnlyWhenEqual) {
  EXPECT_TRUE(secret_equal("abc", "abc"));
  EXPECT_FALSE(secret_equal("abc", "abd"));
  EXPECT_FALSE(secret_equal("abc", "abcd"));
  EXPECT_FALSE(secret_equal("", "a"));
}

}  // namespace
}  // namespace cloud
