// The 提示 control: the solver's move in the adviser's words and on the board.
#include <algorithm>
#include <chrono>
#include <thread>

#include "board_fixture.h"
#include "engine/log.h"
#include "game/board/hint_control.h"

namespace zorvat::testing {
namespace {

class HintTest : public BoardTest {
 protected:
  // Presses 提示 and runs frames until the answer is in (the search is on
  // another thread; its answer arrives through the engine's queue).
  void AskAndWait() {
    ASSERT_TRUE(app.Tap("Canvas/HintButton"));
    for (int i = 0; i < 3000 && gc->hint->thinking(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      app.Step();
    }
    ASSERT_FALSE(gc->hint->thinking());
  }
  std::string Caption() const { return app.Text("Canvas/HintButton/Text"); }
  std::vector<Cell> Marks() const {
    std::vector<Cell> out;
    for (const char* name : {"HintPiece", "HintLanding"})
      for (const auto& c : gc->gameObject()->children())
        if (c->name == name && !c->destroyPending()) out.push_back(HoleOf(c.get()));
    return out;
  }
};

TEST_F(HintTest, TheHintIsALegalMoveShownUntilTheBoardMoves) {
  Load(1);
  EXPECT_EQ(Caption(), "提示");
  const int best = gc->bestScoreValue();
  AskAndWait();
  ASSERT_TRUE(gc->hint->hasMove());
  const solver::Move m = gc->hint->move();
  const auto legal = solver::LegalMoves(gc->Record().board);
  EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end());
  EXPECT_EQ(Marks(), (std::vector<Cell>{m.from, m.to}));
  EXPECT_EQ(Line(), "启禀主公，可令此卒吃之，照此走下去可杀到只剩一颗子");
  EXPECT_EQ(Caption(), "提示");
  EXPECT_EQ(gc->score, 0);  // asking changes no score
  EXPECT_EQ(gc->bestScoreValue(), best);
  // The marks close in on their holes, then stand still and ask for no frame.
  app.Advance(0.5f);
  for (const auto& c : gc->gameObject()->children())
    if (c->name == "HintPiece" || c->name == "HintLanding") {
      EXPECT_FLOAT_EQ(c->localScale.x, 1.0f);
    }
  EXPECT_FALSE(app.engine().Busy());

  Drag(m.from, m.to);
  EXPECT_TRUE(Marks().empty());
  EXPECT_FALSE(gc->hint->hasMove());
}

TEST_F(HintTest, AMoveWhileTheAdviserThinksDropsTheLateAnswer) {
  Load(1);
  ASSERT_TRUE(app.Tap("Canvas/HintButton"));
  // The search may already be done on a fast machine; its answer still
  // waits for the next frame, which the move comes before.
  EXPECT_TRUE(gc->hint->thinking());
  EXPECT_EQ(Caption(), "思考中");
  Drag({3, 1}, {3, 3});
  for (int i = 0; i < 50; ++i) app.Step();
  EXPECT_FALSE(gc->hint->thinking());
  EXPECT_FALSE(gc->hint->hasMove());
  EXPECT_TRUE(Marks().empty());
  EXPECT_EQ(Caption(), "提示");
}

TEST_F(HintTest, TheAdviserSaysWhenNothingHelpsOrNothingMoves) {
  Load(2);
  // Two soldiers apart: nothing moves.
  Lay({{rules::kZu, {3, 0}}, {rules::kZu, {3, 5}}});
  AskAndWait();
  EXPECT_EQ(Line(), "启禀主公，棋盘上已无子可走");
  EXPECT_TRUE(Marks().empty());

  // Two pairs far apart: each can kill once, two pieces stay whatever is done.
  Lay({{rules::kZu, {3, 0}}, {rules::kZu, {3, 1}}, {rules::kZu, {3, 6}}, {rules::kZu, {3, 5}}});
  AskAndWait();
  EXPECT_EQ(Line().rfind("启禀主公，无论怎么走，最后都剩2颗子，可令此卒吃之", 0), 0u) << Line();
  EXPECT_EQ(Marks().size(), 2u);

  // A cannon's jump decides it.
  Lay({{rules::kPao, {3, 2}}, {rules::kZu, {3, 3}}, {rules::kZu, {2, 5}}});
  AskAndWait();
  EXPECT_EQ(Line(), "启禀主公，可令此炮吃之，照此走下去可杀到只剩一颗子");
}

// A chess position whose line to one piece takes a minute to find: past its
// limit the adviser says so, and the log says it gave up, not that no move
// was left.
TEST_F(HintTest, PastItsLimitTheAdviserGivesUpAndTheLogSaysSo) {
  Load(2);
  // Rows from y = 6 down: off the board, empty, soldier, chariot, horse.
  const char* rows[7] = {"--oMo--", "--o.J--", "oooo.oo", "oo..o.o", "ooooooo", "--o..--", "--o.o--"};
  std::vector<Put> pieces;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const char c = rows[6 - y][x];
      if (c == 'o' || c == 'J' || c == 'M') pieces.push_back({c == 'o' ? rules::kZu : c == 'J' ? rules::kJu : rules::kMa, {x, y}});
    }
  Lay(pieces);
  gc->hint->giveUpSeconds = 0.05f;
  eng::log::Capture log;
  AskAndWait();
  EXPECT_EQ(Line(), "启禀主公，此局变化太多，臣一时算不尽，请主公自行定夺");
  EXPECT_TRUE(Marks().empty());
  bool gaveUp = false;
  for (const std::string& l : log.texts()) {
    if (l.find("adviser: ") == std::string::npos) continue;
    EXPECT_EQ(l.find("no move"), std::string::npos) << l;
    gaveUp = gaveUp || l.find("gave up (its limit is 0.05 s)") != std::string::npos;
  }
  EXPECT_TRUE(gaveUp);
}

TEST_F(HintTest, TheEndlessHintSaysHowFarItLooked) {
  Load(3);
  AskAndWait();
  ASSERT_TRUE(gc->hint->hasMove());
  EXPECT_EQ(Line().rfind("启禀主公，可令此卒吃之。臣只算到下次补子（至多6步）", 0), 0u) << Line();
}

TEST(HintLine, WordsOfEachVerdict) {
  solver::Hint h;
  h.verdict = solver::Verdict::kMove;
  h.outcome.piecesLeft = 3;
  EXPECT_EQ(HintLine(h, 2, rules::kMa), "启禀主公，可令此马吃之，照此走下去最少剩3颗子");
  h.outcome = {.piecesLeft = 9, .kills = 2.5, .score = 7, .lookahead = 2};
  EXPECT_EQ(HintLine(h, 3, rules::kJu), "启禀主公，可令此车吃之。臣只算到下次补子（至多2步）：可再杀敌约3人，得7分");
  h.verdict = solver::Verdict::kCancelled;
  EXPECT_EQ(HintLine(h, 1, rules::kZu), "启禀主公，此局变化太多，臣一时算不尽，请主公自行定夺");
}

// The endless adviser's expectations are averages; it says them as a player
// would: whole numbers, "约" where it rounded.
TEST(HintLine, EndlessExpectationsInWholeNumbers) {
  const struct {
    double kills, score;
    const char* said;
  } cases[] = {
      {3, 10, "可再杀敌3人，得10分"},
      {3.0000001, 9.99, "可再杀敌3人，得约10分"},  // what float sums leave is no rounding
      {2.5, 10.3, "可再杀敌约3人，得约10分"},
      {1.4, 10.5, "可再杀敌约1人，得约11分"},
      {6, 123.7, "可再杀敌6人，得约124分"},
  };
  solver::Hint h;
  h.verdict = solver::Verdict::kMove;
  for (const auto& c : cases) {
    h.outcome = {.piecesLeft = 9, .kills = c.kills, .score = c.score, .lookahead = 6};
    const std::string line = HintLine(h, 3, rules::kZu);
    EXPECT_EQ(line, std::string("启禀主公，可令此卒吃之。臣只算到下次补子（至多6步）：") + c.said) << c.kills << " " << c.score;
    EXPECT_EQ(line.find('.'), std::string::npos) << line;
  }
}

TEST_F(HintTest, TheHintStaysWhenTheCommentaryPanelIsOff) {
  app.prefs().SetInt("TucaoPanelSwitch", -1);
  Load(1);
  EXPECT_FALSE(app.Visible("Canvas/TucaoPanel"));
  EXPECT_TRUE(app.Visible("Canvas/HintButton"));
  AskAndWait();
  EXPECT_TRUE(gc->hint->hasMove());
  EXPECT_EQ(Marks().size(), 2u);  // the corner marks show the move without the line
}

}  // namespace
}  // namespace zorvat::testing
