// The 棋谱 screen and the replay in the game scene: what the list shows,
// the steps on the board, playing on, and the codes that come and go
// through the clipboard.
#include "board_fixture.h"
#include "contract/pref_keys.h"
#include "game/board/record_list.h"
#include "game/board/replay_control.h"
#include "game/records/game_log.h"
#include "game/records/replay.h"
#include "game/records/share_code.h"

namespace zorvat::testing {
namespace {

using records::Ending;
using records::Game;
using records::Record;
using records::Step;

// Shared by the generated games, so a generated endless game is the same on each run and a failure
// can be repeated.
constexpr uint64_t kSeed = 987654321;

// A game of `mode` as a player could have played it: in the endless mode a
// 点将令 first, then the first legal kill each time, up to `most` steps.
Game Played(solver::Mode mode, int most) {
  Game g{mode, kSeed, {}};
  // Tries the token on the 49 holes in turn and keeps the first one that replays without error.
  // Each try is made on a copy, so a refused hole leaves g without steps, and a found one ends
  // both loops through steps.empty().
  if (mode == solver::Mode::kEndless)
    for (int x = 0; x < 7 && g.steps.empty(); ++x)
      for (int y = 0; y < 7 && g.steps.empty(); ++y) {
        Game t = g;
        t.steps.push_back(Step::Token({x, y}));
        if (records::ReplaySteps(t).ok()) g = t;
      }
  // The token does not count towards `most`: an endless game asked for with 30 can hold 31 steps.
  for (int i = 0; i < most; ++i) {
    // The position is worked out by replaying g from its opening each time, so the next jump is
    // chosen on the same board that a replay of these steps will reach.
    const std::vector<solver::Move> moves = board::LegalMoves(records::ReplaySteps(g).End());
    if (moves.empty()) break;
    g.steps.push_back(Step::Jump(moves.front()));
  }
  return g;
}

// Wraps a game as the store would hold it. The result is the score in the endless mode and the
// number of pieces left in the others; the ending follows from that number alone, so a game cut
// short by `most` is also given kNoMove.
Record Kept(const Game& g, int64_t date = 1766650000) {
  const board::GameState end = records::ReplaySteps(g).End();
  const int result = g.mode == solver::Mode::kEndless ? end.score : end.board.Count();
  return {g, result, result == 1 ? Ending::kOnePiece : Ending::kNoMove, date};
}

// Adds the list scene to the board fixture and counts writes to the prefs. A test reaches a replay
// either through a row of the list or by calling replay::Open directly, and then works on gc,
// which must be fetched again after each scene change.
class ReplayViewTest : public BoardTest {
 protected:
  ReplayViewTest() {
    app.engine().RegisterScene(scene::kRecords, scenes::BuildRecordsScene);
    // Counts every reported write, including those a test makes while setting up, so a test that
    // expects none sets the count back to 0 first.
    app.prefs().SetOnWrite([this] { ++writes; });
  }

  // Loads the scene anew, which also makes the list read the records kept since the last visit.
  // Call it again after changing the store.
  void OpenList() {
    ASSERT_TRUE(app.Load(scene::kRecords));
    list = app.engine().sceneRoot()->Find("RecordList")->GetComponent<RecordList>();
    ASSERT_NE(list, nullptr);
  }
  // Taps, then lets the scene change that the tap asked for happen.
  void TapAndLoad(const std::string& path) {
    ASSERT_TRUE(app.Tap(path)) << path;
    // The change of scene is not done inside the tap. Reading the controller before these steps
    // would give the one of the scene being left.
    app.Step(2);
    gc = GameController::Get();
  }

  // The pieces on screen are the position's, kind by kind.
  void ExpectViewShows(const board::GameState& s) {
    app.Step();  // what a step destroyed is gone
    // Two separate checks: the controller's state, score included, and then the piece objects hole
    // by hole. A view that lags behind a correct state fails only the second.
    EXPECT_EQ(gc->Current(), s);
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        SCOPED_TRACE(::testing::Message() << "hole " << x << "," << y);
        EXPECT_EQ(KindAt({x, y}), s.board.cells[x][y].kind);
      }
  }

  std::string Counter() { return app.Text("Canvas/ReplayCounter"); }

  // Belongs to the scene loaded by OpenList; not to be used once another scene is loaded.
  RecordList* list = nullptr;
  int writes = 0;
};

// Walks one recorded game per mode to its end, halfway back, and back to the opening, comparing
// the screen with ReplaySteps at each of these stops.
TEST_F(ReplayViewTest, EveryModeStepsToTheRecordsEndAndBackToItsOpening) {
  for (solver::Mode mode : {solver::Mode::kNormal, solver::Mode::kChess, solver::Mode::kEndless}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const Game g = Played(mode, 40);
    const records::StepByStep replay = records::ReplaySteps(g);
    ASSERT_TRUE(replay.ok()) << replay.error;
    const int n = int(g.steps.size());
    // Without this the record of the previous mode would stay in the list, and the check for
    // exactly one record at the end of the pass would fail.
    app.prefs().DeleteKey(prefkey::kGameRecords);
    ASSERT_TRUE(records::KeepRecord(app.prefs(), Kept(g)));
    OpenList();
    TapAndLoad("Canvas/ListPanel/Row1/BTN_Open");
    ASSERT_EQ(app.engine().currentScene(), SceneOf(static_cast<int>(mode)));
    ASSERT_TRUE(gc->Replaying());
    EXPECT_EQ(Counter(), "第 0 / " + std::to_string(n) + " 步");
    ExpectViewShows(replay.opening);
    // Nothing the player could do to the game is there.
    for (const char* path : {"Canvas/RestartButton", "Canvas/UndoButton", "Canvas/HintButton", "Canvas/ExitButton"})
      EXPECT_FALSE(app.Visible(path)) << path;

    // Keeping the record above was a write of its own. From here until the list is back on screen
    // the count has to stay 0.
    writes = 0;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(app.Tap("Canvas/ReplayForward"));
    EXPECT_EQ(Counter(), "第 " + std::to_string(n) + " / " + std::to_string(n) + " 步");
    ExpectViewShows(replay.End());
    EXPECT_EQ(Line(), "棋谱已到最后一步");
    app.Tap("Canvas/ReplayForward");  // at the end: nothing more
    EXPECT_EQ(gc->ReplayAt(), n);

    // Halfway back shows the board after that step.
    for (int i = 0; i < n / 2; ++i) ASSERT_TRUE(app.Tap("Canvas/ReplayBack"));
    // steps[i].next is the position after step i + 1. With n = 7, three taps back leave the replay
    // at step 4, which is steps[3], and 7 - 3 - 1 = 3.
    ExpectViewShows(replay.steps[size_t(n - n / 2 - 1)].next);
    // More taps than steps are left: with n = 7 only 4 are needed, and the other 3 must do nothing
    // at the opening. Their results are therefore not asserted.
    for (int i = 0; i < n; ++i) app.Tap("Canvas/ReplayBack");
    EXPECT_EQ(gc->ReplayAt(), 0);
    ExpectViewShows(replay.opening);

    // Leaving writes nothing either: no best, no kept game, no record.
    app.engine().PressBack();
    app.Step(2);
    EXPECT_EQ(app.engine().currentScene(), scene::kRecords);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(records::LoadRecords(app.prefs()).size(), 1u);
  }
}

TEST_F(ReplayViewTest, APieceCannotBeTakenWhileWatching) {
  const Game g = Played(solver::Mode::kNormal, 5);
  // Open returns a value only when it refuses the game, so an empty optional means the replay is
  // on its way.
  ASSERT_FALSE(zorvat::replay::Open(g).has_value());
  app.Step(2);
  gc = GameController::Get();
  ASSERT_TRUE(gc && gc->Replaying());
  const board::GameState before = gc->Current();
  // The move is legal on this board, so the drag can fail only because the game is being watched.
  const solver::Move m = board::LegalMoves(before).front();
  Drag(m.from, m.to);
  EXPECT_EQ(gc->Current(), before);
  EXPECT_EQ(gc->ReplayAt(), 0);
}

TEST_F(ReplayViewTest, PlayingStepsEveryFewTenthsOfASecondAndStopsAtTheEnd) {
  const Game g = Played(solver::Mode::kChess, 6);
  ASSERT_FALSE(zorvat::replay::Open(g).has_value());
  app.Step(2);
  gc = GameController::Get();
  ASSERT_TRUE(app.Tap("Canvas/ReplayPlay"));
  EXPECT_EQ(app.Text("Canvas/ReplayPlay/Text"), "暂停");
  // Read after the tap, so the test does not depend on whether pressing play makes a step at once.
  const int first = gc->ReplayAt();
  // One and a half intervals pass exactly one step boundary, with half an interval to spare on
  // either side for frame rounding.
  app.Advance(ReplayControl::kStepSeconds * 1.5f);
  EXPECT_EQ(gc->ReplayAt(), first + 1);
  ASSERT_TRUE(app.Tap("Canvas/ReplayPlay"));  // pause
  const int paused = gc->ReplayAt();
  app.Advance(3);
  EXPECT_EQ(gc->ReplayAt(), paused);
  ASSERT_TRUE(app.Tap("Canvas/ReplayPlay"));
  // Eight intervals are more than the six steps need. The button must go back to its play label by
  // itself, without another tap.
  app.Advance(ReplayControl::kStepSeconds * 8);
  EXPECT_EQ(gc->ReplayAt(), 6);
  EXPECT_EQ(app.Text("Canvas/ReplayPlay/Text"), "播放");
  ExpectViewShows(records::ReplaySteps(g).End());
}

TEST_F(ReplayViewTest, PlayingOnIsANewGameFromThatStepNotCounted) {
  const Game g = Played(solver::Mode::kEndless, 30);
  // Ten steps are replayed below, so the game has to be longer for playing on to start in the
  // middle of it.
  ASSERT_GT(g.steps.size(), 12u);
  // A game of the player's own left unfinished, which is offered over a new game.
  Load(3);
  // One move is enough for the game to be kept, so that loading the mode again offers to continue
  // it.
  PlayFirstMove();
  app.Load(scene::kMainPage);
  Load(3);
  ASSERT_TRUE(app.Visible("Canvas/ContinueButton"));
  // The player's own game may have left a record and a best score. With both removed, whatever is
  // found at the end could only come from the game played on.
  app.prefs().DeleteKey(prefkey::kGameRecords);
  app.prefs().DeleteKey(prefkey::BestScore(3));
  ASSERT_FALSE(zorvat::replay::Open(g).has_value());
  app.Step(2);
  gc = GameController::Get();
  for (int i = 0; i < 10; ++i) app.Tap("Canvas/ReplayForward");
  TapAndLoad("Canvas/ReplayPlayOn");
  ASSERT_FALSE(gc->Replaying());
  EXPECT_FALSE(gc->Origin().counted);
  EXPECT_EQ(gc->Seed(), g.seed);
  // The new game takes over the ten replayed steps as its own history, and the seed with them; the
  // later steps of the record are dropped.
  EXPECT_EQ(gc->Steps(), std::vector<Step>(g.steps.begin(), g.steps.begin() + 10));
  EXPECT_EQ(Line(), "从棋谱续下的一局，不计最高分与成就");
  Game prefix = g;
  prefix.steps.resize(10);
  ExpectViewShows(records::ReplaySteps(prefix).End());
  EXPECT_TRUE(app.Visible("Canvas/RestartButton"));
  EXPECT_FALSE(app.Visible("Canvas/ContinueButton"));  // its moves are there already

  // Its kills are played, yet its score is not the player's best and its
  // end is not the player's 棋谱.
  for (int i = 0; i < 80 && !board::LegalMoves(gc->Current()).empty(); ++i) PlayFirstMove();
  // Shows that kills do score in this game, so the best of 0 below is not just the result of a
  // game without points.
  EXPECT_GT(gc->Current().score, 0);
  EXPECT_EQ(app.prefs().GetInt(prefkey::BestScore(3)), 0);
  EXPECT_FALSE(app.Visible("Canvas/RecordRankingListButton"));
  for (const auto& a : achievements::kAll) EXPECT_EQ(app.prefs().GetInt(std::string(a.key)), 0) << a.key;
  // The store is checked after the scene is left, so a record made on leaving would be found too.
  app.Load(scene::kMainPage);
  EXPECT_TRUE(records::LoadRecords(app.prefs()).empty());
}

TEST_F(ReplayViewTest, TheListShowsNewestFirstAPageAtATime) {
  OpenList();
  EXPECT_TRUE(app.Visible("Canvas/ListPanel/EmptyText"));
  EXPECT_FALSE(app.Visible("Canvas/ListPanel/Row1"));

  // More than the store keeps: the oldest go, the newest is first.
  const Game base = Played(solver::Mode::kNormal, 3);
  // Seeds run from 1 to 103 and dates are a minute apart, so each record is a different game and
  // its time tells which row it is in.
  for (int i = 0; i < 103; ++i) {
    Record r = Kept(base, 1766650000 + i * 60);
    r.game.seed = uint64_t(i + 1);
    // One step of the normal game takes one piece from 32, which agrees with the result of 31 set
    // below.
    r.game.steps.resize(1);
    r.ending = Ending::kGivenUp;
    r.result = 31;
    ASSERT_TRUE(records::KeepRecord(app.prefs(), r));
  }
  OpenList();
  EXPECT_FALSE(app.Visible("Canvas/ListPanel/EmptyText"));
  const std::vector<Record> all = records::LoadRecords(app.prefs());
  ASSERT_EQ(all.size(), records::kKeptRecords);
  const int per = int(list->rows.size());
  // Division rounded up: with 6 rows a page, (100 + 5) / 6 gives 17 pages.
  const int pages = (100 + per - 1) / per;
  EXPECT_EQ(app.Text("Canvas/PageText"), "第 1 / " + std::to_string(pages) + " 页");
  EXPECT_EQ(app.Text("Canvas/ListPanel/Row1/BTN_Open/Summary"), "普通模式 · 剩 31 子 · 中途放弃");
  EXPECT_EQ(app.Text("Canvas/ListPanel/Row1/BTN_Open/Time"), RecordTime(1766650000 + 102 * 60));
  ASSERT_TRUE(app.Tap("Canvas/BTN_NextPage"));
  EXPECT_EQ(app.Text("Canvas/ListPanel/Row1/BTN_Open/Time"), RecordTime(all[size_t(per)].date));
  // Taps past the last page must leave the list there rather than wrap round or show an empty
  // page.
  for (int i = 0; i < pages + 3; ++i) app.Tap("Canvas/BTN_NextPage");
  EXPECT_EQ(list->page(), pages - 1);
  // With 6 rows a page the last one holds 100 - 16 * 6 = 4. When the rows divide 100 evenly this
  // gives a full page, not 0.
  const int onLast = 100 - (pages - 1) * per;
  for (int i = 0; i < per; ++i)
    EXPECT_EQ(app.Visible("Canvas/ListPanel/Row" + std::to_string(i + 1)), i < onLast) << i;
  // The last row opens the oldest kept record.
  TapAndLoad("Canvas/ListPanel/Row" + std::to_string(onLast) + "/BTN_Open");
  ASSERT_TRUE(gc && gc->Replaying());
  // The first three of the 103 records were pushed out, so the last row is the game with seed 4.
  EXPECT_EQ(*gc->ReplayGame(), all.back().game);
}

TEST(RecordTexts, SayModeResultEndingAndChinaTime) {
  // Times are UTC plus eight hours with the seconds dropped: 1766678399 is 23:59:59 in China and
  // reads 23:59. The date of -3600 checks that a time before 1970 still gives the right day and
  // hour.
  const struct {
    solver::Mode mode;
    int result;
    Ending ending;
    int64_t date;
    const char* summary;
    const char* time;
  } cases[] = {
      {solver::Mode::kNormal, 1, Ending::kOnePiece, 0, "普通模式 · 剩 1 子 · 胜", "1970-01-01 08:00"},
      {solver::Mode::kChess, 5, Ending::kNoMove, 1766678399, "象棋模式 · 剩 5 子 · 无子可走", "2025-12-25 23:59"},
      // 16:00 UTC is midnight in China: the next day.
      {solver::Mode::kEndless, 1234, Ending::kGivenUp, 1766678400, "无尽模式 · 积分 1234 · 中途放弃",
       "2025-12-26 00:00"},
      {solver::Mode::kNormal, 32, Ending::kGivenUp, -3600, "普通模式 · 剩 32 子 · 中途放弃", "1970-01-01 07:00"},
  };
  for (const auto& c : cases) {
    Record r;
    r.game.mode = c.mode;
    r.result = c.result;
    r.ending = c.ending;
    r.date = c.date;
    EXPECT_EQ(RecordSummary(r), c.summary);
    EXPECT_EQ(RecordTime(c.date), c.time);
  }
}

TEST_F(ReplayViewTest, ACodeIsCopiedWithOneTouchFromTheListAndTheReplay) {
  const Game g = Played(solver::Mode::kChess, 8);
  ASSERT_TRUE(records::KeepRecord(app.prefs(), Kept(g)));
  OpenList();
  ASSERT_TRUE(app.Tap("Canvas/ListPanel/Row1/BTN_Copy"));
  EXPECT_EQ(app.clipboard().text, records::EncodeShareCode(g));
  EXPECT_EQ(app.Text("Canvas/Message"), "已复制棋谱码");

  // Emptied so that the code found after ReplayCopy must have been put there by the replay and is
  // not left over from the list.
  app.clipboard().text.reset();
  app.clipboard().broken = true;
  ASSERT_TRUE(app.Tap("Canvas/ListPanel/Row1/BTN_Copy"));
  EXPECT_EQ(app.Text("Canvas/Message"), "复制失败：剪贴板不可用");

  app.clipboard().broken = false;
  TapAndLoad("Canvas/ListPanel/Row1/BTN_Open");
  ASSERT_TRUE(app.Tap("Canvas/ReplayCopy"));
  EXPECT_EQ(app.clipboard().text, records::EncodeShareCode(g));
  EXPECT_EQ(Line(), "已复制棋谱码");
}

TEST_F(ReplayViewTest, APastedCodeOpensItsReplayOrIsRefusedWithOneLine) {
  const Game g = Played(solver::Mode::kNormal, 6);
  const std::string code = *records::EncodeShareCode(g);
  std::string damaged = code;
  // Picks a letter that differs from the one in place, so the code is changed whatever it held
  // there.
  damaged[5] = damaged[5] == 'A' ? 'B' : 'A';
  std::string newer = code;
  // The first character tells the version of the code, and an unknown one must be reported as
  // newer, not as damage.
  newer[0] = 'Z';
  // Well formed and checksummed, but its second kill jumps from a hole the
  // first one emptied.
  Game illegal = g;
  illegal.steps[1] = illegal.steps[0];
  const std::optional<std::string> illegalCode = records::EncodeShareCode(illegal);
  // Encoding does not check the steps against the rules; the refusal has to come from opening the
  // code.
  ASSERT_TRUE(illegalCode);

  const struct {
    const char* what;
    std::optional<std::string> clipboard;
    std::string line;
  } refused[] = {
      {"damaged", damaged, "棋谱码已损坏或不完整（校验不符）"},
      {"newer", newer, "这是新版游戏的棋谱码，请先更新游戏"},
      {"illegal step", *illegalCode, "棋谱第2步不合规则"},
      {"empty", std::string("  \n"), "棋谱码是空的"},
      {"no clipboard", std::nullopt, "无法读取剪贴板"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // A fresh list for each case, so the message read below cannot be one left by the case before.
    OpenList();
    app.clipboard().text = c.clipboard;
    ASSERT_TRUE(app.Tap("Canvas/BTN_Paste"));
    app.Step(2);
    EXPECT_EQ(app.engine().currentScene(), scene::kRecords);
    EXPECT_EQ(GameController::NextStart(), nullptr);  // nothing half played next
    const std::string line = app.Text("Canvas/Message");
    EXPECT_NE(line.find(c.line), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }

  OpenList();
  app.clipboard().text = "  " + code + "\n";  // as a line is pasted
  TapAndLoad("Canvas/BTN_Paste");
  ASSERT_EQ(app.engine().currentScene(), scene::kNormalMode);
  ASSERT_TRUE(gc->Replaying());
  EXPECT_EQ(*gc->ReplayGame(), g);
}

TEST_F(ReplayViewTest, AStoredRecordWhoseStepsAreNotLegalIsRefusedOnTheList) {
  Game g = Played(solver::Mode::kNormal, 4);
  // Index 2 is the third step, and the message counts from 1. Repeating the first jump fails
  // because its starting hole has been emptied.
  g.steps[2] = g.steps[0];
  ASSERT_TRUE(records::KeepRecord(app.prefs(), Kept(Played(solver::Mode::kNormal, 1))));
  Record bad = Kept(Played(solver::Mode::kNormal, 1));
  bad.game = g;
  // Four steps leave 32 - 4 = 28 pieces, so the result agrees with the number of steps and only a
  // replay can find the illegal one.
  bad.result = 32 - int(g.steps.size());
  ASSERT_TRUE(records::KeepRecord(app.prefs(), bad));
  OpenList();
  // Both records have the same date, so this also relies on the one kept last being listed first.
  ASSERT_TRUE(app.Tap("Canvas/ListPanel/Row1/BTN_Open"));
  app.Step(2);
  EXPECT_EQ(app.engine().currentScene(), scene::kRecords);
  EXPECT_NE(app.Text("Canvas/Message").find("棋谱第3步"), std::string::npos) << app.Text("Canvas/Message");
}

}  // namespace
}  // namespace zorvat::testing
