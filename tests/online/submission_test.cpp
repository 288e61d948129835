#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/board/game_controller.h"
#include "online/cloud_fixture.h"
#include "online/score_submission.h"
#include "scenes/scenes.h"
#include "settings/sound_manager.h"
#include "contract/scene_names.h"

namespace zorvat::testing {
namespace {

using nlohmann::json;

const char* kNewId = "rec-new";

class SubmissionTest : public CloudTest {
 protected:
  SubmissionTest() {
    app.engine().RegisterScene(zorvat::scene::kEndlessMode, [](eng::GameObject& r) { scenes::BuildGameScene(r, 3); });
    app.engine().RegisterScene(zorvat::scene::kMainPage, [](eng::GameObject& r) { r.CreateChild("Menu"); });
    EXPECT_TRUE(app.Load("EndlessModeScene"));
    gc = GameController::Get();
    gc->AddScore(31);  // a new best of 20 or more shows the button
    app.audio().Clear();
  }

  // A service that stores the adds and removes of the ranking in `ranking`.
  void ServeStore() {
    Serve([this](const Sent& s) {
      if (s.op == "databaseadd") return Ok({{"id_list", {s.command.find(online::kRankHistory) != std::string::npos ? "hist" : kNewId}}});
      if (s.op == "databasedelete") return Ok({{"deleted", 1}});
      return Reply(R"({"errcode":-502002,"errmsg":"invalid command"})");
    });
  }

  bool ButtonShown() const { return gc->recordRankingListButton->gameObject()->activeSelf(); }
  bool PanelShown() const { return gc->canvas->Find("CongratulatePanel")->activeSelf(); }
  std::string Line() const { return gc->tucaoText->text; }
  int Fanfares() {
    auto p = app.audio().played();
    return int(std::count(p.begin(), p.end(), SoundManager::Instance()->congratulateAudioClip->name));
  }

  GameController* gc = nullptr;
};

TEST_F(SubmissionTest, ReportsSuccessOnlyWhenEveryOperationAnsweredOk) {
  ServeStore();
  ASSERT_TRUE(ButtonShown());
  gc->ClickRecordRankingListButton();
  // In flight: nothing claims success yet, and the frames go on.
  EXPECT_FALSE(ButtonShown());
  EXPECT_EQ(Line(), "启禀主公，排行榜提交中，请稍候……");
  EXPECT_FALSE(PanelShown());
  app.Step(10);
  EXPECT_EQ(Fanfares(), 0);

  Pump();
  EXPECT_EQ(Line(), "启禀主公，排行榜恭喜提交成功");
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(app.Text("Canvas/CongratulatePanel/CongratulateImage/CongratulateText"), "排行榜提交成功");
  EXPECT_EQ(Fanfares(), 1);
  EXPECT_FALSE(ButtonShown());

  // Add first, then the player's other records, then the history; each
  // preceded by its own token check.
  EXPECT_EQ(http->ops(), (std::vector<std::string>{"token", "databaseadd", "databasequery", "databasedelete",
                                                    "databasequery", "databaseadd"}));
  auto ops = DbOps();
  ASSERT_EQ(ops.size(), 3u);
  const std::string rec = "nickname:\"玩家一\",score:31,userid:\"u1\",time:\"";
  EXPECT_EQ(ops[0].command.rfind("db.collection(\"zorvat_ranking_list\").add({data:[{" + rec, 0), 0u);
  EXPECT_EQ(ops[1].command, "db.collection(\"zorvat_ranking_list\").where({userid:\"u1\",_id:_.neq(\"rec-new\")}).remove()");
  EXPECT_EQ(ops[2].command.rfind("db.collection(\"zorvat_rank_history\").add({data:[{" + rec, 0), 0u);
  // Both records carry the same timestamp.
  EXPECT_EQ(ops[0].command.substr(ops[0].command.find("time:")), ops[2].command.substr(ops[2].command.find("time:")));
}

TEST_F(SubmissionTest, AnyFailureSaysSoShowsTheButtonAgainAndSendsNothingMore) {
  using H = std::function<platform::HttpResponse()>;
  struct Case {
    const char* name;
    const char* failingOp;  // the first time this op is asked
    H reply;
    size_t dbOpsSent;
  } cases[] = {
      {"add refused", "databaseadd", [] { return Reply(R"({"errcode":-502003,"errmsg":"no permission"})"); }, 1},
      {"add answers OK in capitals", "databaseadd", [] { return Reply(R"({"errcode":0,"errmsg":"OK","id_list":["x"]})"); }, 1},
      {"add without errmsg", "databaseadd", [] { return Reply(R"({"id_list":["x"]})"); }, 1},
      {"add without an id", "databaseadd", [] { return Reply(R"({"errcode":0,"errmsg":"ok"})"); }, 1},
      {"add not JSON", "databaseadd", [] { return Reply("<html>"); }, 1},
      {"HTTP 500", "databaseadd", [] { return Reply("{}", 500); }, 1},
      {"connection refused", "databaseadd", []() -> platform::HttpResponse { throw platform::HttpFailure("refused"); }, 1},
      {"token refused", "token", [] { return Reply(R"({"errcode":40125,"errmsg":"invalid appsecret"})"); }, 1},
      {"delete refused", "databasedelete", [] { return Reply(R"({"errcode":-501007,"errmsg":"bad"})"); }, 2},
      {"history refused", "history", [] { return Reply(R"({"errcode":-501001,"errmsg":"system"})"); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http->Clear();
    LoginIdentity::token.clear();
    gc->recordRankingListButton->gameObject()->SetActive(true);
    gc->canvas->Find("CongratulatePanel")->SetActive(false);
    app.audio().Clear();
    std::string failing = c.failingOp;
    H reply = c.reply;
    http->handler = [&](const Sent& s) -> platform::HttpResponse {
      bool history = s.command.find(online::kRankHistory) != std::string::npos;
      if (s.op == failing || (failing == "history" && history)) return reply();
      if (s.op == "token") return Token("T1");
      if (s.token != "T1") return Reply(R"({"errcode":41001,"errmsg":"access_token missing"})");
      if (s.op == "databaseadd") return Ok({{"id_list", {kNewId}}});
      if (s.op == "databasedelete") return Ok({{"deleted", 0}});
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
  EXPECT_TRUE(ButtonShown());
}

TEST_F(SubmissionTest, AnAnswerAfterTheSceneIsGoneIsDropped) {
  ServeStore();
  gc->ClickRecordRankingListButton();
  app.engine().LoadScene(zorvat::scene::kMainPage);
  app.Step();
  Pump();
  EXPECT_EQ(http->ops().size(), 6u) << "the submission itself still completes";
  EXPECT_NE(app.Find("Menu"), nullptr);
  EXPECT_EQ(GameController::Get(), nullptr);
}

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
    for (const char* k : {"nickname", "score", "userid", "time"}) {
      auto at = rec.find(std::string(k) + ":");
      rec.replace(at, std::strlen(k), std::string("\"") + k + "\"");
    }
    json r = json::parse(rec);
    EXPECT_EQ(r["score"], 42);
    EXPECT_EQ(r["nickname"], json::parse(online::Literal(c.nickname)));
    EXPECT_EQ(cmd.substr(cmd.size() - 4), "}]})");
    std::string del = online::RemoveOthersCommand(c.userid, "k\"1");
    EXPECT_EQ(del, "db.collection(\"zorvat_ranking_list\").where({userid:" + online::Literal(c.userid) +
                       ",_id:_.neq(\"k\\\"1\")}).remove()");
  }
}

TEST(SubmissionCommands, TimestampsAreYearFirstAndSortInTimeOrder) {
  std::tm dec{}, jan{};
  dec.tm_year = 2026 - 1900, dec.tm_mon = 11, dec.tm_mday = 31, dec.tm_hour = 23, dec.tm_min = 59, dec.tm_sec = 58;
  jan.tm_year = 2027 - 1900, jan.tm_mon = 0, jan.tm_mday = 1, jan.tm_hour = 0, jan.tm_min = 0, jan.tm_sec = 5;
  dec.tm_isdst = jan.tm_isdst = -1;
  std::string a = online::Timestamp(std::mktime(&dec)), b = online::Timestamp(std::mktime(&jan));
  EXPECT_EQ(a, "2026-12-31 23:59:58");
  EXPECT_EQ(b, "2027-01-01 00:00:05");
  EXPECT_LT(a, b);
}

}  // namespace
}  // namespace zorvat::testing
