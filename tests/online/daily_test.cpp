// 每日一局 in the game: the once-a-day rule on an injectable clock, the
// ranked game's result submitted by the daily ranking's rule (add, then
// remove the older by _id), a refused exchange kept and sent again, and the
// screen's states.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "contract/child_paths.h"
#include "contract/pref_keys.h"
#include "contract/scene_names.h"
#include "game/board/game_controller.h"
#include "game/records/daily_attempt.h"
#include "game/records/share_code.h"
#include "game/solver/adviser.h"
#include "online/cloud_fixture.h"
#include "online/daily_map.h"
#include "online/daily_ranking.h"
#include "online/ranking_rows.h"
#include "scenes/scenes.h"

namespace zorvat::testing {
namespace {

using nlohmann::json;

// 2026-12-25 10:00:00 in China (02:00 UTC).
constexpr int64_t kChristmasMorning = 1798164000;
constexpr int64_t kDay = 86400;

// Finds the first member:"literal" in the command and returns the text it stands for. The group
// takes the quotes and any backslash escapes with it, so json::parse can undo the escaping and a
// quote inside a nickname comes back as it was. An absent member gives "", and so does one whose
// value is not a quoted literal, such as time:_.lt(.
std::string Quoted(const std::string& command, const std::string& member) {
  std::smatch m;
  const std::regex re(member + R"(:("(?:[^"\\]|\\.)*"))");
  return std::regex_search(command, m, re) ? json::parse(m[1].str()).get<std::string>() : "";
}
// Reads an unquoted run of digits after the member, so left:28 gives 28. A missing member and a
// negative value both give -1, because the pattern wants a digit straight after the colon.
int Number(const std::string& command, const std::string& member) {
  std::smatch m;
  return std::regex_search(command, m, std::regex(member + R"(:(\d+))")) ? std::stoi(m[1]) : -1;
}

// The daily collection as a list of records; `refuse` names operations that
// get an error reply instead.
struct DailyDb {
  // Kept in the order of insertion. The tests rely on this when they index a record after an add
  // or a removal.
  std::vector<json> records;
  std::vector<std::string> refuse;  // "databaseadd", ...
  int counts[3] = {0, 0, 0};        // fewer left, same left and a higher score, all equal and earlier
  // New ids run d1, d2 and so on, apart from the old100, old101 of Entry, so a removal by _id can
  // tell a seeded record from a submitted one.
  int nextId = 1;

  // Tells the operations apart by s.op and reads their arguments out of the command text. It
  // changes `records` in place, so the next request sees what the last one did.
  platform::HttpResponse operator()(const Sent& s) {
    const std::string& c = s.command;
    // Tested before anything is changed: a refused add leaves no record and a refused delete
    // removes none.
    if (std::find(refuse.begin(), refuse.end(), s.op) != refuse.end())
      return Reply(R"({"errcode":-501002,"errmsg":"database request timeout"})");
    // rfind with position 0 tests for a prefix. A command on another collection gets an error
    // reply instead of an empty success, so it cannot pass for a day without records.
    if (c.rfind("db.collection(\"zorvat_daily_ranking\")", 0) != 0)
      return Reply(R"({"errcode":-502005,"errmsg":"collection not exists"})");
    // A member the command does not name becomes "". For userid the query below takes that as no
    // filter on the player.
    const std::string day = Quoted(c, "day"), userid = Quoted(c, "userid");
    if (s.op == "databaseadd") {
      json r = {{"_id", "d" + std::to_string(nextId++)}, {"nickname", Quoted(c, "nickname")}, {"userid", userid},
                {"day", day}, {"left", Number(c, "left")}, {"score", Number(c, "score")}, {"time", Quoted(c, "time")}};
      records.push_back(r);
      return Ok({{"id_list", {r["_id"]}}});
    }
    if (s.op == "databasedelete") {
      std::smatch m;
      // Takes what stands between the brackets of _id:_.in([...]). A delete without such a list
      // leaves ids empty and removes nothing.
      std::string ids = std::regex_search(c, m, std::regex(R"(_id:_\.in\(\[(.*)\]\))")) ? m[1].str() : "";
      const size_t before = records.size();
      // Both the player and the id must match. The id is looked up together with its quotes, so
      // "d1" is not found inside "d10".
      std::erase_if(records, [&](const json& r) {
        return r["userid"] == userid && ids.find("\"" + r["_id"].get<std::string>() + "\"") != std::string::npos;
      });
      return Ok({{"deleted", int(before - records.size())}});
    }
    if (s.op == "databasecount") {
      // The count is a fixed answer from `counts`, not worked out from `records`. The operator in
      // the command picks it: less-than on left is the first, less-than on time the third, and
      // what remains is the second, where left is level and the score higher.
      const int i = c.find("left:_.lt(") != std::string::npos ? 0 : c.find("time:_.lt(") != std::string::npos ? 2 : 1;
      return Ok({{"count", counts[i]}});
    }
    std::vector<json> out;
    // The day always filters, the player only when the command names one. One branch thus serves
    // both the top ten and the player's own record.
    for (const json& r : records)
      if (r["day"] == day && (userid.empty() || r["userid"] == userid)) out.push_back(r);
    // Only the command that orders by left is sorted and cut to ten; the other query gets its
    // matches in stored order.
    if (c.find("orderBy('left', 'asc')") != std::string::npos) {
      // Fewest pieces left, then the higher score, then the earlier time. The times have a fixed
      // width, so comparing them as text compares them as times.
      std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        if (a["left"] != b["left"]) return a["left"] < b["left"];
        if (a["score"] != b["score"]) return a["score"] > b["score"];
        return a["time"] < b["time"];
      });
      if (out.size() > 10) out.resize(10);
    }
    return Rows(out);
  }
};

// A seeded record for the given day, with the nickname made from the user id: "p5" becomes "名p5".
// `time` is the clock part only; the day is put in front of it.
json Entry(const std::string& userid, const std::string& day, int left, int score, const std::string& time) {
  // Static, so ids go on counting across the calls and tests of one process and no two seeded
  // records share one.
  static int n = 100;
  return {{"_id", "old" + std::to_string(n++)}, {"nickname", "名" + userid}, {"userid", userid}, {"day", day},
          {"left", left},                       {"score", score},           {"time", day + " " + time}};
}

// The cloud fixture with the daily collection behind it, the scenes registered and the day's clock
// in the test's hands. A test usually starts a game with PlayFromScreen, makes some Moves, ends
// the game by leaving or by Reset, and then calls Pump, since results wait in the queue until
// then.
class DailyTest : public CloudTest {
 protected:
  DailyTest() {
    scenes::RegisterAll(app.engine());
    SetClock(kChristmasMorning);
    // The handler reaches db through `this` at each request, so a test may change records,
    // refusals or counts at any time and the next request meets them.
    Serve([this](const Sent& s) { return db(s); });
  }
  // The clock's function holds `this`, so it is taken away before the fixture's members go.
  ~DailyTest() override { records::SetDailyClock(nullptr); }

  void SetClock(int64_t utc) {
    now = utc;
    // The function reads `now` when asked and not when set, so the game sees the time of its
    // latest question.
    records::SetDailyClock([this] { return now; });
  }

  DailyMap* OpenScreen() {
    // EXPECT does not stop the test here; a missing object gives null, and callers that use the
    // pointer check it first.
    EXPECT_TRUE(app.Load(scene::kDaily));
    auto* o = app.Find("DailyMap");
    return o ? o->GetComponent<DailyMap>() : nullptr;
  }
  // The screen's 开始今日挑战 or 练习, into the chess scene.
  online::DailyGame* PlayFromScreen(const char* button) {
    // Loads the screen anew, so the offered button follows the day and the attempt stored at this
    // moment. Afterwards `gc` points at the new scene's controller; the return value is null when
    // that scene has no DailyGame.
    OpenScreen();
    Pump();  // the screen's own exchanges, before the game's
    // Requests recorded from here on belong to the game and not to the screen.
    http->Clear();
    EXPECT_TRUE(app.Visible(std::string("Canvas/AttemptPanel/") + button)) << button;
    EXPECT_TRUE(app.Tap(std::string("Canvas/AttemptPanel/") + button));
    app.Step(2);
    EXPECT_EQ(app.engine().currentScene(), scene::kChessMode);
    gc = GameController::Get();
    return gc ? gc->gameObject()->GetComponent<online::DailyGame>() : nullptr;
  }
  void Moves(int n) {
    for (int i = 0; i < n; ++i) {
      // The legal moves are asked for again before each move, since the board has changed. Taking
      // the first one makes the game repeatable for a given seed, and each move takes one piece
      // off: four moves leave 28 of 32.
      auto moves = solver::LegalMoves(gc->Record().board);
      ASSERT_FALSE(moves.empty());
      ASSERT_TRUE(gc->Play(moves.front()));
    }
  }
  std::string Title() { return app.Text("Canvas/TopBar/ModeTitle"); }
  std::string Cell(eng::ObjectHandle row, const char* child) {
    eng::Label* l = online::RowLabel(row.get(), child);
    return l ? l->text : "<none>";
  }

  int64_t now = 0;
  DailyDb db;
  GameController* gc = nullptr;
};

TEST_F(DailyTest, TheFirstGameOfTheDayIsRankedAndEveryLaterOnePractice) {
  online::DailyGame* g = PlayFromScreen("BTN_StartDaily");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->ranked());
  // The board depends on the date alone, which is why the practice game further down must have the
  // same seed.
  EXPECT_EQ(gc->Seed(), records::DailySeed({2026, 12, 25}));
  EXPECT_EQ(Title(), "每日一局");
  EXPECT_NE(gc->tucaoText->text.find("每日一局 · 2026-12-25"), std::string::npos) << gc->tucaoText->text;
  // Marked as it starts: leaving without a move uses the day's attempt.
  EXPECT_EQ(app.prefs().GetText(prefkey::kDailyRankedDay), "2026-12-25");
  // Leaves without a move; the screen opened next must already treat the day as used.
  ASSERT_TRUE(app.Load(scene::kMainPage));

  OpenScreen();
  EXPECT_FALSE(app.Visible("Canvas/AttemptPanel/BTN_StartDaily"));
  g = PlayFromScreen("BTN_Practice");
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->ranked());
  EXPECT_EQ(Title(), "每日一局 · 练习");
  EXPECT_EQ(gc->Seed(), records::DailySeed({2026, 12, 25})) << "practice is on the day's board";

  // Late that evening it is still the same day; at 16:00 UTC the next.
  SetClock(kChristmasMorning + 13 * 3600 + 59 * 60);  // 23:59 in China
  OpenScreen();
  EXPECT_TRUE(app.Visible("Canvas/AttemptPanel/BTN_Practice"));
  // One minute later the Chinese date changes although the UTC date is still the 25th, so the day
  // must be counted in China's time.
  SetClock(kChristmasMorning + 14 * 3600);  // 2026-12-26 00:00 in China
  g = PlayFromScreen("BTN_StartDaily");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->ranked());
  EXPECT_EQ(gc->Seed(), records::DailySeed({2026, 12, 26}));
  // 重新开始 on the ranked board: the same board, now practice.
  Moves(2);
  // A restart keeps the seed but not the rank: otherwise a player could retry the known board
  // until the result was good.
  gc->Reset();
  EXPECT_FALSE(g->ranked());
  EXPECT_EQ(Title(), "每日一局 · 练习");
  EXPECT_EQ(gc->Seed(), records::DailySeed({2026, 12, 26}));
}

TEST_F(DailyTest, TheDaysGameLeavesTheChessGameKeptForContinuing) {
  // An unfinished chess game of the player's own, kept for 继续上局.
  ASSERT_TRUE(app.Load(scene::kChessMode));
  gc = GameController::Get();
  // Three moves are enough for the chess scene to store a game under KeptGame(2), the key that the
  // day's game must leave alone.
  Moves(3);
  const std::string kept = app.prefs().GetText(prefkey::KeptGame(2));
  ASSERT_FALSE(kept.empty());
  PlayFromScreen("BTN_StartDaily");
  EXPECT_FALSE(gc->KeptGameOffered()) << "继续上局 would replace the day's board";
  // The day's game goes through moves, a restart and leaving, three occasions on which a chess
  // game's stored text might be written or dropped. The text is then compared whole.
  Moves(2);
  gc->Reset();
  ASSERT_TRUE(app.Load(scene::kMainPage));
  EXPECT_EQ(app.prefs().GetText(prefkey::KeptGame(2)), kept);
}

TEST_F(DailyTest, TheRankedResultGoesInAfterTheSceneIsGoneAndReplacesTheDaysOlderRecord) {
  // Three neighbours for the new result: the player's own record of the day, which must go, the
  // player's record of the day before, and another player's record of the same day. The last two
  // must stay.
  db.records = {Entry("u1", "2026-12-25", 9, 10, "08:00:00"), Entry("u1", "2026-12-24", 2, 70, "09:00:00"),
                Entry("p2", "2026-12-25", 5, 20, "07:00:00")};
  const std::string older = db.records[0]["_id"];
  PlayFromScreen("BTN_StartDaily");
  Moves(4);
  // Seed, steps and score are read now because leaving the scene below takes the controller with
  // it.
  const uint64_t seed = gc->Seed();
  const auto steps = gc->Steps();
  const int score = gc->score;
  http->Clear();
  ASSERT_TRUE(app.Load(scene::kMainPage));  // given up by leaving; the queue holds the result
  Pump();

  const auto ops = DbOps();
  // The query finds the older record, the add puts the new one in, and only then is the old one
  // deleted. With the delete first, a failure in between would leave the player with no record for
  // the day.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].op, "databasequery");
  EXPECT_EQ(ops[1].op, "databaseadd");
  EXPECT_EQ(ops[2].op, "databasedelete");
  EXPECT_NE(ops[2].command.find(older), std::string::npos);
  std::vector<json> mine;
  for (const json& r : db.records)
    if (r["userid"] == "u1") mine.push_back(r);
  ASSERT_EQ(mine.size(), 2u) << "the day's older record went, another day's stayed";
  // The surviving record of the 24th comes first, since the fake appends the new one at the end.
  EXPECT_EQ(mine[0]["day"], "2026-12-24");
  EXPECT_EQ(mine[1]["day"], "2026-12-25");
  EXPECT_EQ(mine[1]["left"], 32 - 4);
  EXPECT_EQ(mine[1]["score"], score);
  EXPECT_EQ(mine[1]["nickname"], "玩家一");
  // The time comes from the injected clock, written as China's time.
  EXPECT_EQ(mine[1]["time"], "2026-12-25 10:00:00");
  EXPECT_TRUE(app.prefs().GetText(prefkey::kDailyUnsent).empty());

  // The screen shows the result, and its 棋谱 code is the game played.
  OpenScreen();
  Pump();
  EXPECT_NE(app.Text("Canvas/AttemptPanel/AttemptText").find("剩28子"), std::string::npos);
  EXPECT_NE(app.Text("Canvas/AttemptPanel/AttemptText").find("中途放弃"), std::string::npos);
  ASSERT_TRUE(app.Tap("Canvas/AttemptPanel/BTN_CopyCode"));
  ASSERT_TRUE(app.clipboard().text);
  const std::string code = *app.clipboard().text;
  EXPECT_EQ(app.Text("Canvas/CodeText"), "已复制棋谱码　棋谱码：" + code);
  // Reading the copied code back proves more than its text: it must yield the same seed and the
  // same steps.
  const auto parsed = records::ParseShareCode(code, records::StandardCheck());
  ASSERT_TRUE(parsed.game) << parsed.error;
  EXPECT_EQ(parsed.game->seed, seed);
  EXPECT_EQ(parsed.game->steps, steps);
  // Without a clipboard the code is still there to read.
  app.clipboard().broken = true;
  ASSERT_TRUE(app.Tap("Canvas/AttemptPanel/BTN_CopyCode"));
  EXPECT_EQ(app.Text("Canvas/CodeText"), "复制失败：剪贴板不可用　棋谱码：" + code);
}

TEST_F(DailyTest, APracticeGameIsNeverSubmitted) {
  // Uses up the day's attempt without playing, so that the screen offers 练习 at once.
  ASSERT_TRUE(records::BeginDailyGame(app.prefs(), {2026, 12, 25}));
  PlayFromScreen("BTN_Practice");
  Moves(3);
  http->Clear();
  ASSERT_TRUE(app.Load(scene::kMainPage));
  Pump();
  EXPECT_TRUE(DbOps().empty());
  EXPECT_TRUE(app.prefs().GetText(prefkey::kDailyUnsent).empty());
}

TEST_F(DailyTest, ARefusedExchangeLeavesTheOldRecordAndTheResultIsSentAgain) {
  db.records = {Entry("u1", "2026-12-25", 9, 10, "08:00:00")};
  // The counts follow from adding before deleting. A refused add stops before the delete and
  // leaves the one old record; a refused delete comes too late to stop the add and leaves two.
  struct Case {
    const char* refused;
    size_t recordsAfter;  // of the player, after the refused try
  } cases[] = {
      {"databaseadd", 1},     // nothing new went in, nothing was removed
      {"databasedelete", 2},  // the new one is in, the old one waits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    db.records.resize(1);
    // Gives the day's attempt back. Without this the second case would find only 练习 and there
    // would be no result to submit.
    app.prefs().DeleteKey(prefkey::kDailyRankedDay);
    db.refuse = {c.refused};
    PlayFromScreen("BTN_StartDaily");
    Moves(2);
    ASSERT_TRUE(app.Load(scene::kMainPage));
    Pump();
    EXPECT_EQ(db.records.size(), c.recordsAfter);
    EXPECT_EQ(db.records[0]["left"], 9) << "the old record is still there";
    EXPECT_FALSE(app.prefs().GetText(prefkey::kDailyUnsent).empty()) << "kept for another try";
    EXPECT_TRUE(log.Contains("kept for another try"));

    // The service answers again: the screen sends the kept result first.
    db.refuse.clear();
    OpenScreen();
    // Read before Pump, while the kept result is still on its way.
    EXPECT_EQ(app.Text("Canvas/SubmitText"), "今日成绩提交中…");
    Pump();
    EXPECT_EQ(app.Text("Canvas/SubmitText"), "今日成绩已提交");
    // One record in both cases: after the refused delete, the second try must also clear away what
    // the first had left behind.
    ASSERT_EQ(db.records.size(), 1u);
    // 32 pieces less the two moves: the new result has replaced the old 9.
    EXPECT_EQ(db.records[0]["left"], 30);
    EXPECT_TRUE(app.prefs().GetText(prefkey::kDailyUnsent).empty());
    db.records = {Entry("u1", "2026-12-25", 9, 10, "08:00:00")};
  }
}

TEST_F(DailyTest, NobodyLoggedInKeepsTheResultUntilSomeoneIs) {
  LoginIdentity::isLogin = false;
  LoginIdentity::userId.clear();
  PlayFromScreen("BTN_StartDaily");
  Moves(2);
  // Restarting ends the ranked game just as leaving does, but the scene stays, so the hint about
  // logging in can be read from it.
  gc->Reset();  // given up by 重新开始
  Pump();
  EXPECT_TRUE(DbOps().empty());
  EXPECT_EQ(gc->tucaoText->text, online::kDailyNeedsLogin);
  ASSERT_FALSE(app.prefs().GetText(prefkey::kDailyUnsent).empty());
  LoginIdentity::isLogin = true;
  LoginIdentity::userId = "u1";
  OpenScreen();
  Pump();
  ASSERT_EQ(db.records.size(), 1u);
  // The result was stored while nobody was logged in, so the id on it is that of the player who
  // logged in later.
  EXPECT_EQ(db.records[0]["userid"], "u1");
}

TEST_F(DailyTest, TheScreenSaysWhatTheLoadGave) {
  std::vector<json> eleven;
  // p0 has 11 pieces left and p10 has 1, with scores 0 to 10. p5 therefore has 6 left and a score
  // of 5, level on pieces with the u1 added next, whose score is 33.
  for (int i = 0; i < 11; ++i) eleven.push_back(Entry("p" + std::to_string(i), "2026-12-25", 11 - i, i, "09:00:00"));
  eleven.push_back(Entry("u1", "2026-12-25", 6, 33, "09:30:00"));
  // With one piece left this record would share the top if the day were not filtered. As the last
  // element it also serves the "empty day" case, through eleven.back().
  eleven.push_back(Entry("p99", "2026-12-24", 1, 99, "09:00:00"));  // another day's
  struct Case {
    const char* name;
    std::vector<json> records;
    std::vector<std::string> refuse;
    bool loggedIn;
    const char* status;  // null: no card
    bool retry;
    const char* first;   // row 1: nickname, pieces left
    const char* firstLeft;
    const char* mineOrder;
    const char* mineNickname;
  } cases[] = {
      {"top ten and own place", eleven, {}, true, nullptr, false, "名p10", "剩1子", "7", "名u1"},
      {"empty day", {eleven.back()}, {}, true, online::kDailyEmpty, false, "-", "-", "-", "今日暂未上榜"},
      {"refused", eleven, {"databasequery"}, true, online::kDailyUnreachable, true, "-", "-", "-", "暂未上榜"},
      {"count refused", eleven, {"databasecount"}, true, online::kDailyUnreachable, true, "名p10", "剩1子", "-",
       "暂未上榜"},
      {"not logged in", eleven, {}, false, nullptr, false, "名p10", "剩1子", "-", "登录后查看名次"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db.records = c.records;
    db.refuse = c.refuse;
    // Five with fewer left, one level with a higher score and none level but earlier: 5 + 1 + 0
    // players ahead make place 7. In the rows u1 stands sixth, so a shown 7 must come from the
    // counts and not from the position in the list.
    db.counts[0] = 5, db.counts[1] = 1, db.counts[2] = 0;
    LoginIdentity::isLogin = c.loggedIn;
    LoginIdentity::userId = c.loggedIn ? "u1" : "";
    DailyMap* map = OpenScreen();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(app.Text("Canvas/DateText").substr(0, 10), "2026-12-25");
    // Read before Pump: the rows say that they are loading until the answer is taken.
    EXPECT_EQ(Cell(map->numberList[0], child::kRankNickname), online::kLoadingText);
    Pump();
    EXPECT_EQ(app.Visible("Canvas/StatusPanel"), c.status != nullptr);
    if (c.status) {
      EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), c.status);
      EXPECT_EQ(app.Visible("Canvas/StatusPanel/BTN_Retry"), c.retry);
    }
    EXPECT_EQ(Cell(map->numberList[0], child::kRankNickname), c.first);
    EXPECT_EQ(Cell(map->numberList[0], child::kRankScore), c.firstLeft);
    EXPECT_EQ(Cell(map->numberMine, child::kRankOrder), c.mineOrder);
    EXPECT_EQ(Cell(map->numberMine, child::kRankNickname), c.mineNickname);
    if (std::string(c.name) == "top ten and own place") {
      // Fewest left first; level with p5 on pieces, u1's higher score goes first.
      EXPECT_EQ(Cell(map->numberList[5], child::kRankNickname), "名u1");
      EXPECT_EQ(Cell(map->numberList[6], child::kRankNickname), "名p5");
      EXPECT_EQ(Cell(map->numberList[9], child::kRankNickname), "名p2") << "ten rows, the worst left out";
      EXPECT_EQ(Cell(map->numberMine, child::kRankScore), "剩6子");
    }
    if (c.retry) {
      // 重试 after the service is back fills the rows.
      db.refuse.clear();
      ASSERT_TRUE(app.Tap("Canvas/StatusPanel/BTN_Retry"));
      Pump();
      EXPECT_FALSE(app.Visible("Canvas/StatusPanel"));
      EXPECT_EQ(Cell(map->numberList[0], child::kRankNickname), "名p10");
      // The counts have not been touched, so the retry arrives at the same 5 + 1 + 0 + 1.
      EXPECT_EQ(Cell(map->numberMine, child::kRankOrder), "7");
    }
  }
}

TEST_F(DailyTest, TheBackKeyGoesToTheMainMenu) {
  OpenScreen();
  app.engine().PressBack();
  app.Step(2);
  EXPECT_EQ(app.engine().currentScene(), scene::kMainPage);
}

}  // namespace
}  // namespace zorvat::testing
