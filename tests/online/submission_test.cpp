/*
 * Tests the ranking submission from the button click to the final message on screen, against an
 * in-memory service instead of a real one. A click starts the exchange without blocking, stepping
 * frames does not finish it, and Pump brings the answer back, so checks placed before Pump see the
 * submission still in flight. Store parses the command texts and changes its lists, and a fault
 * hook may answer ahead of it to make a chosen step go wrong. Two plain tests at the end need no
 * scene and check the command texts and timestamps alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "contract/pref_keys.h"
#include "online/stale_records.h"

#include "game/board/game_controller.h"
#include "online/cloud_fixture.h"
#include "online/score_submission.h"
#include "scenes/scenes.h"
#include "settings/sound_manager.h"
#include "contract/scene_names.h"

namespace zorvat::testing {
namespace {

using nlohmann::json;

// The _id the failure test's handler returns for an add. Its value is not checked, but a reply
// with no id at all counts as a failed add.
const char* kNewId = "rec-new";

// The commands of a submission, understood the way the service would.
struct Store {
  // Records stay in insertion order, so for one player an older record comes before a newly added
  // one.
  std::vector<json> ranking, history;
  // One counter serves both lists: the first submission stores rec-1 in the ranking and hist-2 in
  // the history.
  int next = 1;
  platform::HttpResponse operator()(const Sent& s) {
    // The patterns must match a command to the last character. An extra space, another key order
    // or text behind the closing bracket falls through to the error at the end, so a change to the
    // command format fails here.
    static const std::regex own(R"re(^db\.collection\("zorvat_ranking_list"\)\.where\(\{userid:(".*")\}\)\.get\(\)$)re");
    static const std::regex add(
        R"re(^db\.collection\("(zorvat_ranking_list|zorvat_rank_history)"\)\.add\(\{data:\[\{nickname:(".*"),score:(\d+),userid:(".*"),time:(".*")\}\]\}\)$)re");
    static const std::regex remove(
        R"re(^db\.collection\("zorvat_ranking_list"\)\.where\(\{userid:(".*"),_id:_\.in\(\[(.*)\]\)\}\)\.remove\(\)$)re");
    std::smatch m;
    if (s.op == "databasequery" && std::regex_match(s.command, m, own)) {
      // The captured group still has its quotes, so json::parse undoes the escaping and the
      // comparison is between plain texts.
      std::vector<json> out;
      for (auto& r : ranking)
        if (r["userid"] == json::parse(m[1].str())) out.push_back(r);
      return Rows(out);
    }
    if (s.op == "databaseadd" && std::regex_match(s.command, m, add)) {
      const std::string id = (m[1] == "zorvat_rank_history" ? "hist-" : "rec-") + std::to_string(next++);
      json r{{"_id", id}, {"nickname", json::parse(m[2].str())}, {"score", std::stoi(m[3])},
             {"userid", json::parse(m[4].str())}, {"time", json::parse(m[5].str())}};
      (m[1] == "zorvat_rank_history" ? history : ranking).push_back(r);
      // The new _id has to be in the reply, because an add answered without one is treated as
      // failed.
      return Ok({{"id_list", {id}}});
    }
    if (s.op == "databasedelete" && std::regex_match(s.command, m, remove)) {
      const json user = json::parse(m[1].str());
      // The group holds only the inside of the list, such as "a","b", and the added brackets turn
      // it into a JSON array.
      const json ids = json::parse("[" + m[2].str() + "]");
      int n = 0;
      // The loop header does not advance the iterator: erase already returns the next element, and
      // a second step would skip a record.
      for (auto it = ranking.begin(); it != ranking.end();)
        if ((*it)["userid"] == user && std::find(ids.begin(), ids.end(), (*it)["_id"]) != ids.end()) {
          it = ranking.erase(it);
          ++n;
        } else {
          ++it;
        }
      return Ok({{"deleted", n}});
    }
    return Reply(R"({"errcode":-502002,"errmsg":"invalid command"})");
  }
};

// Starts each test in the game scene with a score that may be submitted, and offers short readings
// of what the player sees and hears.
class SubmissionTest : public CloudTest {
 protected:
  SubmissionTest() {
    app.engine().RegisterScene(zorvat::scene::kEndlessMode, [](eng::GameObject& r) { scenes::BuildGameScene(r, 3); });
    // The other scene holds nothing but "Menu", so finding that object proves the game scene was
    // replaced.
    app.engine().RegisterScene(zorvat::scene::kMainPage, [](eng::GameObject& r) { r.CreateChild("Menu"); });
    EXPECT_TRUE(app.Load("EndlessModeScene"));
    gc = GameController::Get();
    gc->AddScore(31);  // a new best of 20 or more shows the button
    // Drops sounds played while loading and scoring, so that Fanfares counts only what the
    // submission plays.
    app.audio().Clear();
  }

  // A service that keeps the ranking and the history in `store`; `fault`
  // may answer any request instead (or throw), token checks included.
  void ServeStore() {
    // Serve has to run first. The init capture below copies the handler in place at that moment,
    // before the assignment replaces it, so the wrapper calls the earlier handler and not itself.
    Serve([this](const Sent& s) { return store(s); });
    http->handler = [this, serve = http->handler](const Sent& s) {
      if (fault)
        if (auto r = fault(s)) return *r;
      return serve(s);
    };
  }
  std::vector<std::string> RankingIds(const std::string& userid = "u1") const {
    std::vector<std::string> out;
    for (auto& r : store.ranking)
      if (r["userid"] == userid) out.push_back(r["_id"]);
    return out;
  }

  bool ButtonShown() const { return gc->recordRankingListButton->gameObject()->activeSelf(); }
  bool PanelShown() const { return gc->canvas->Find("CongratulatePanel")->activeSelf(); }
  std::string Line() const { return gc->tucaoText->text; }
  int Fanfares() {
    auto p = app.audio().played();
    return int(std::count(p.begin(), p.end(), SoundManager::Instance()->congratulateAudioClip->name));
  }

  GameController* gc = nullptr;
  Store store;
  // An empty optional passes the request on to the store; a value replaces the store's answer, and
  // the store then stays unchanged. It is looked up at each request, so a test may set it before
  // or after ServeStore.
  std::function<std::optional<platform::HttpResponse>(const Sent&)> fault;
};

TEST_F(SubmissionTest, ReportsSuccessOnlyWhenEveryOperationAnsweredOk) {
  // The second player's record is there to prove that the removal touches only the submitter's
  // own.
  store.ranking = {Record("u1", "玩家一", 25, "2024-01-01 00:00:00"), Record("u2", "别人", 40, "2024-01-01 00:00:00")};
  const std::string oldId = store.ranking[0]["_id"];
  ServeStore();
  ASSERT_TRUE(ButtonShown());
  gc->ClickRecordRankingListButton();
  // In flight: nothing claims success yet, and the frames go on.
  EXPECT_FALSE(ButtonShown());
  EXPECT_EQ(Line(), "启禀主公，排行榜提交中，请稍候……");
  EXPECT_FALSE(PanelShown());
  // Running frames alone must not deliver the result, so the fanfare count is still zero
  // afterwards.
  app.Step(10);
  EXPECT_EQ(Fanfares(), 0);

  Pump();
  EXPECT_EQ(Line(), "启禀主公，排行榜恭喜提交成功");
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(app.Text("Canvas/CongratulatePanel/CongratulateImage/CongratulateText"), "排行榜提交成功");
  EXPECT_EQ(Fanfares(), 1);
  EXPECT_FALSE(ButtonShown());

  // The player's records are read, the new one added, then only what was
  // read is removed, then the history; each preceded by its token check.
  EXPECT_EQ(http->ops(), (std::vector<std::string>{"token", "databasequery", "databasequery", "databaseadd",
                                                    "databasequery", "databasedelete", "databasequery",
                                                    "databaseadd"}));
  auto ops = DbOps();
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].command, "db.collection(\"zorvat_ranking_list\").where({userid:\"u1\"}).get()");
  const std::string rec = "nickname:\"玩家一\",score:31,userid:\"u1\",time:\"";
  // rfind with position 0 is a prefix test, used because the time that follows is not known
  // beforehand.
  EXPECT_EQ(ops[1].command.rfind("db.collection(\"zorvat_ranking_list\").add({data:[{" + rec, 0), 0u);
  EXPECT_EQ(ops[2].command,
            "db.collection(\"zorvat_ranking_list\").where({userid:\"u1\",_id:_.in([\"" + oldId + "\"])}).remove()");
  EXPECT_EQ(ops[3].command.rfind("db.collection(\"zorvat_rank_history\").add({data:[{" + rec, 0), 0u);
  // Both records carry the same timestamp.
  EXPECT_EQ(ops[1].command.substr(ops[1].command.find("time:")), ops[3].command.substr(ops[3].command.find("time:")));
  EXPECT_EQ(RankingIds(), std::vector<std::string>{"rec-1"});
  EXPECT_EQ(RankingIds("u2").size(), 1u);
  // What was sent is kept: the score, and when.
  EXPECT_EQ(app.prefs().GetInt(prefkey::kRankingSentScore), 31);
  EXPECT_NEAR(app.prefs().GetInt(prefkey::kRankingSentTime), double(std::time(nullptr)), 60);

  // With no record yet there is nothing to remove.
  store.ranking.clear();
  http->Clear();
  // The handler is called directly, so the hidden button does not prevent a second submission.
  gc->ClickRecordRankingListButton();
  Pump();
  EXPECT_EQ(Line(), "启禀主公，排行榜恭喜提交成功");
  EXPECT_EQ(DbOps().size(), 3u);
  EXPECT_EQ(RankingIds().size(), 1u);
}

TEST_F(SubmissionTest, AnyFailureSaysSoShowsTheButtonAgainAndSendsNothingMore) {
  using H = std::function<platform::HttpResponse()>;
  // dbOpsSent includes the failing command itself. In the order read, add, remove, history, a
  // refused add gives 2 and a refused history gives 4. "own" and "history" are not op names; the
  // handler recognises them by the command text.
  struct Case {
    const char* name;
    const char* failingOp;  // the first time this op is asked
    H reply;
    size_t dbOpsSent;
  } cases[] = {
      {"own records refused", "own", [] { return Reply(R"({"errcode":-502003,"errmsg":"no permission"})"); }, 1},
      {"add refused", "databaseadd", [] { return Reply(R"({"errcode":-502003,"errmsg":"no permission"})"); }, 2},
      {"add answers OK in capitals", "databaseadd", [] { return Reply(R"({"errcode":0,"errmsg":"OK","id_list":["x"]})"); }, 2},
      {"add without errmsg", "databaseadd", [] { return Reply(R"({"id_list":["x"]})"); }, 2},
      {"add without an id", "databaseadd", [] { return Reply(R"({"errcode":0,"errmsg":"ok"})"); }, 2},
      {"add not JSON", "databaseadd", [] { return Reply("<html>"); }, 2},
      {"HTTP 500", "databaseadd", [] { return Reply("{}", 500); }, 2},
      {"connection refused", "databaseadd", []() -> platform::HttpResponse { throw platform::HttpFailure("refused"); }, 2},
      {"token refused", "token", [] { return Reply(R"({"errcode":40125,"errmsg":"invalid appsecret"})"); }, 1},
      {"delete refused", "databasedelete", [] { return Reply(R"({"errcode":-501007,"errmsg":"bad"})"); }, 3},
      {"history refused", "history", [] { return Reply(R"({"errcode":-501001,"errmsg":"system"})"); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http->Clear();
    // A case that fails after its add leaves an older record noted for removal. Without this reset
    // the next case would send that removal too, and its count would be off.
    online::ForgetStale();
    // With a token left over from the previous case, no new one would be requested and the "token
    // refused" case could not fail where it should.
    LoginIdentity::token.clear();
    gc->recordRankingListButton->gameObject()->SetActive(true);
    gc->canvas->Find("CongratulatePanel")->SetActive(false);
    app.audio().Clear();
    std::string failing = c.failingOp;
    H reply = c.reply;
    http->handler = [&](const Sent& s) -> platform::HttpResponse {
      bool history = s.command.find(online::kRankHistory) != std::string::npos;
      // Both parts are needed: the token check also ends in .get() but has no where, and must not
      // be taken for the read of the player's records.
      bool own = s.command.find(".get()") != std::string::npos && s.command.find("where") != std::string::npos;
      if (s.op == failing || (failing == "history" && history) || (failing == "own" && own)) return reply();
      if (s.op == "token") return Token("T1");
      // Reached in the "token refused" case: the first read still goes out without T1, which is
      // why that case expects one command and not zero.
      if (s.token != "T1") return Reply(R"({"errcode":41001,"errmsg":"access_token missing"})");
      if (s.op == "databaseadd") return Ok({{"id_list", {kNewId}}});
      // A removal that deleted nothing is still a success, since the "history refused" case gets
      // past it to the fourth command.
      if (s.op == "databasedelete") return Ok({{"deleted", 0}});
      // There must be an older record, or no removal would be sent and "delete refused" would
      // never fail.
      if (own) return Rows({Record("u1", "玩家一", 22, "2024-01-01 00:00:00")});
      return s.token == "T1" ? Rows({}) : Reply(R"({"errcode":40001,"errmsg":"invalid"})");
    };
    gc->ClickRecordRankingListButton();
    Pump();
    EXPECT_EQ(Line(), "启禀主公，排行榜提交貌似出错了");
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Fanfares(), 0);
    EXPECT_EQ(DbOps().size(), c.dbOpsSent);
    EXPECT_TRUE(log.Contains("ranking submission failed"));
    EXPECT_EQ(app.prefs().GetInt(prefkey::kRankingSentScore), 0) << "nothing counts as sent";
  }
}

TEST_F(SubmissionTest, AHalfDoneSubmissionsOlderRecordGoesAtTheNextSuccessfulExchange) {
  // Each fault strikes after the new record is in and before the older one is out. The added flag
  // tells the check before the removal from the identical check before the add.
  struct Case {
    const char* name;
    std::function<std::optional<platform::HttpResponse>(const Sent&, bool added)> fault;
  } cases[] = {
      {"the removal finds no connection",
       [](const Sent& s, bool) -> std::optional<platform::HttpResponse> {
         if (s.op == "databasedelete") throw platform::HttpFailure("connection reset");
         return std::nullopt;
       }},
      {"the removal answers OK in capitals",
       [](const Sent& s, bool) -> std::optional<platform::HttpResponse> {
         if (s.op == "databasedelete") return Reply(R"({"errcode":0,"errmsg":"OK","deleted":1})");
         return std::nullopt;
       }},
      {"the probe before the removal fails",
       [](const Sent& s, bool added) -> std::optional<platform::HttpResponse> {
         if (added && s.command == "db.collection(\"zorvat_ranking_list\").limit(1).get()") return Reply("", 502);
         return std::nullopt;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    online::ForgetStale();
    LoginIdentity::token.clear();
    store.ranking = {Record("u1", "玩家一", 25, "2024-01-01 00:00:00"), Record("u2", "别人", 40, "2024-01-01 00:00:00")};
    const std::string oldId = store.ranking[0]["_id"];
    bool on = true;
    fault = [&](const Sent& s) -> std::optional<platform::HttpResponse> {
      // Counted before the store handles the request, so it is still false during the add itself
      // and true from the next request on.
      const bool added = RankingIds().size() == 2;
      return on ? c.fault(s, added) : std::nullopt;
    };
    ServeStore();
    gc->ClickRecordRankingListButton();
    Pump();
    EXPECT_EQ(Line(), "启禀主公，排行榜提交貌似出错了");
    ASSERT_EQ(RankingIds().size(), 2u) << "the new record went in, the older stayed";
    // Read from the store and not written out, because the id counter keeps running from one round
    // to the next.
    const std::string newId = RankingIds()[1];

    // The next exchange that succeeds takes the older record away, by its _id.
    on = false;
    http->Clear();
    // An unrelated read is enough to trigger the clean-up: two commands go out, the read itself
    // and then the removal left over from the failed submission.
    online::RunCloud<int>(
        gc, [] { return int(online::Query("db.collection(\"zorvat_ranking_list\").where({userid:\"u1\"}).get()").data.size()); },
        [](online::CloudResult<int>) {});
    Pump();
    EXPECT_EQ(RankingIds(), std::vector<std::string>{newId});
    EXPECT_EQ(RankingIds("u2").size(), 1u);
    auto ops = DbOps();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1].command,
              "db.collection(\"zorvat_ranking_list\").where({userid:\"u1\",_id:_.in([\"" + oldId + "\"])}).remove()");
    // Forgotten once gone: nothing more is sent.
    http->Clear();
    // This job sends nothing of its own, so any request seen here would be a repeated removal.
    online::RunCloud<int>(gc, [] { return 0; }, [](online::CloudResult<int>) {});
    Pump();
    EXPECT_TRUE(http->sent().empty());
  }
}

TEST_F(SubmissionTest, NobodyLoggedInSendsNothingAndSaysWhy) {
  ServeStore();
  LoginIdentity::isLogin = false;
  LoginIdentity::userId.clear();
  LoginIdentity::userNickName.clear();
  gc->ClickRecordRankingListButton();
  Pump();
  EXPECT_TRUE(http->sent().empty());
  EXPECT_EQ(Line(), "启禀主公，登录游戏平台账号后才能提交排行榜");
  // The button stays, so the player can log in and try again.
  EXPECT_TRUE(ButtonShown());
}

TEST_F(SubmissionTest, AnAnswerAfterTheSceneIsGoneIsDropped) {
  ServeStore();
  gc->ClickRecordRankingListButton();
  // The scene is replaced while the answer is still outstanding. From here on the test asks
  // GameController::Get() and leaves gc alone, as its object went with the scene.
  app.engine().LoadScene(zorvat::scene::kMainPage);
  app.Step();
  Pump();
  // The ranking starts empty, so there is no removal: one token request, three commands and two
  // checks.
  EXPECT_EQ(http->ops().size(), 6u) << "the submission itself still completes";
  EXPECT_NE(app.Find("Menu"), nullptr);
  EXPECT_EQ(GameController::Get(), nullptr);
}

// Nicknames and user ids come from outside, so quotes, backslashes, line breaks, a text that
// imitates the end of a command, and bytes that are not valid UTF-8 must all stay inside their
// string.
TEST(SubmissionCommands, EveryTextStaysALiteralOfItsMember) {
  struct Case {
    std::string nickname, userid;
  } cases[] = {
      {"quote\"d", "id\"1"},   {"back\\slash", "id\\"},      {"two\nlines", "id\n"},
      {"\"}).remove()", "\"})"}, {"主公", "用户"},             {"\xF0\x9F\x90\x89 dragon", "\xF0\x9F\x90\x89"},
      {"bad\xC3(", "bad\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nickname);
    online::Submission s{c.nickname, 42, c.userid, "2026-12-23 10:00:00"};
    std::string cmd = online::AddCommand(online::kRankingList, s);
    EXPECT_EQ(cmd, "db.collection(\"zorvat_ranking_list\").add({data:[{nickname:" + online::Literal(c.nickname) +
                       ",score:42,userid:" + online::Literal(c.userid) + ",time:\"2026-12-23 10:00:00\"}]})");
    // The record part reads back as JSON once its keys are quoted: the texts
    // are whole, and nothing follows the add.
    std::string rec = cmd.substr(cmd.find("[{") + 1, cmd.rfind("}]") - cmd.find("[{"));
    // Only the key is replaced and the colon stays, so score:42 becomes "score":42. The first hit
    // is the real key because none of the sample texts contains a key followed by a colon.
    for (const char* k : {"nickname", "score", "userid", "time"}) {
      auto at = rec.find(std::string(k) + ":");
      rec.replace(at, std::strlen(k), std::string("\"") + k + "\"");
    }
    json r = json::parse(rec);
    EXPECT_EQ(r["score"], 42);
    // Compared with the parsed literal and not with the raw nickname, since JSON cannot carry the
    // invalid bytes of the last case unchanged.
    EXPECT_EQ(r["nickname"], json::parse(online::Literal(c.nickname)));
    EXPECT_EQ(cmd.substr(cmd.size() - 4), "}]})");
    std::string del = online::RemoveRecordsCommand(c.userid, {"k\"1", "k2"});
    EXPECT_EQ(del, "db.collection(\"zorvat_ranking_list\").where({userid:" + online::Literal(c.userid) +
                       ",_id:_.in([\"k\\\"1\",\"k2\"])}).remove()");
  }
}

// The two moments are seven seconds apart across a new year. Text comparison gives the right order
// only with the year in front: month first, 12 would sort after 01.
TEST(SubmissionCommands, TimestampsAreYearFirstAndSortInTimeOrder) {
  std::tm dec{}, jan{};
  dec.tm_year = 2026 - 1900, dec.tm_mon = 11, dec.tm_mday = 31, dec.tm_hour = 23, dec.tm_min = 59, dec.tm_sec = 58;
  jan.tm_year = 2027 - 1900, jan.tm_mon = 0, jan.tm_mday = 1, jan.tm_hour = 0, jan.tm_min = 0, jan.tm_sec = 5;
  // With -1, mktime works out daylight saving itself; a fixed value could move the hour in some
  // time zones.
  dec.tm_isdst = jan.tm_isdst = -1;
  std::string a = online::Timestamp(std::mktime(&dec)), b = online::Timestamp(std::mktime(&jan));
  EXPECT_EQ(a, "2026-12-31 23:59:58");
  EXPECT_EQ(b, "2027-01-01 00:00:05");
  EXPECT_LT(a, b);
}

}  // namespace
}  // namespace zorvat::testing
