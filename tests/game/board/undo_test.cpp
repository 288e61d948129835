// 悔棋: back, move by move, to the start of the game.
#include "board_fixture.h"
#include "game/board/game_record.h"

namespace zorvat::testing {
namespace {

class UndoTest : public BoardTest {
 protected:
  bool UndoEnabled() const { return gc->undoButton && gc->undoButton->interactable; }
};

struct UndoCase {
  int mode;
  int moves;
  int undos;
};

// Each case plays, undoes, and checks the game after each undo against the
// game as it stood before that move; the best score never drops.
const UndoCase kUndoCases[] = {
    {1, 1, 1}, {1, 3, 1}, {1, 3, 3}, {1, 6, 4}, {2, 5, 2}, {2, 8, 8},
};

TEST_F(UndoTest, UndoBringsBackEachEarlierGameAndKeepsTheBest) {
  for (const UndoCase& c : kUndoCases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.moves << " moves, " << c.undos
                                      << " undone");
    app.prefs().DeleteKey("BS" + std::to_string(c.mode));  // each case starts its own best
    Load(c.mode);
    EXPECT_FALSE(UndoEnabled());
    std::vector<GameRecord> before;
    for (int i = 0; i < c.moves; ++i) {
      before.push_back(gc->Record());
      PlayFirstMove();
      ASSERT_EQ(gc->GetLeftQiziNumber(), before.back().board.Count() - 1) << "move " << i << " was not made";
    }
    const int best = gc->bestScoreValue();
    EXPECT_EQ(best, gc->score);
    for (int i = 0; i < c.undos; ++i) {
      ASSERT_TRUE(UndoEnabled());
      ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
      app.Step();
      const GameRecord& want = before[before.size() - 1 - i];
      const GameRecord now = gc->Record();
      EXPECT_EQ(now.board, want.board) << "after undo " << i + 1;
      EXPECT_EQ(now.score, want.score);
      EXPECT_EQ(app.Text("Canvas/ScorePanel/ScoreText"), "积分：" + std::to_string(want.score));
      EXPECT_EQ(now.commentary, want.commentary);
      EXPECT_EQ(CountUnderController<Qizi>(), want.board.Count());
      EXPECT_EQ(gc->bestScoreValue(), best);
      EXPECT_EQ(app.prefs().GetInt("BS" + std::to_string(c.mode)), best);
    }
    EXPECT_EQ(UndoEnabled(), c.undos < c.moves);
    // Playing on after an undo is a game like any other.
    PlayFirstMove();
    EXPECT_TRUE(UndoEnabled());
  }
}

TEST_F(UndoTest, RestartClearsTheHistoryAndTheEndlessModeHasNoUndo) {
  Load(1);
  PlayFirstMove();
  ASSERT_TRUE(UndoEnabled());
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  ASSERT_TRUE(app.Tap("Canvas/ConfirmPanel/Panel/ConfirmButton"));  // a game in progress asks first
  EXPECT_FALSE(UndoEnabled());
  app.engine().PressKey({eng::Engine::Key::kLetter, 'u'});
  app.Step();
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);

  Load(3);
  EXPECT_EQ(app.Find("Canvas/UndoButton"), nullptr);
  PlayFirstMove();
  const GameRecord after = gc->Record();
  app.engine().PressKey({eng::Engine::Key::kLetter, 'u'});
  app.Step();
  EXPECT_EQ(gc->Record().board, after.board);
}

}  // namespace
}  // namespace zorvat::testing

namespace zorvat::testing {
namespace {

class RedoTest : public BoardTest {
 protected:
  bool Enabled(const char* path) {
    eng::GameObject* o = app.Find(path);
    auto* b = o ? o->GetComponent<eng::Button>() : nullptr;
    return b && b->interactable;
  }
};

// 重做 walks forward along what undo took back, by button or key, and a new
// move ends that line.
TEST_F(RedoTest, RedoReplaysWhatUndoTookBackUntilANewMove) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Load(mode);
    EXPECT_FALSE(Enabled("Canvas/RedoButton"));
    std::vector<GameRecord> after;
    for (int i = 0; i < 3; ++i) {
      PlayFirstMove();
      after.push_back(gc->Record());
    }
    ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
    ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
    ASSERT_TRUE(Enabled("Canvas/RedoButton"));
    ASSERT_TRUE(app.Tap("Canvas/RedoButton"));
    EXPECT_EQ(gc->Record().board, after[1].board);
    EXPECT_EQ(gc->Record().score, after[1].score);
    EXPECT_EQ(CountUnderController<Qizi>(), after[1].board.Count());
    app.engine().PressKey({eng::Engine::Key::kLetter, 'r'});
    app.Step();
    EXPECT_EQ(gc->Record().board, after[2].board);
    EXPECT_EQ(app.Text("Canvas/ScorePanel/ScoreText"), "积分：" + std::to_string(after[2].score));
    EXPECT_FALSE(Enabled("Canvas/RedoButton"));
    // The redone game is the kept one.
    std::string why;
    const auto kept = DecodeKept(app.prefs().GetText("KeptGame" + std::to_string(mode)), mode, &why);
    ASSERT_TRUE(kept) << why;
    EXPECT_EQ(kept->board, after[2].board);

    ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
    PlayFirstMove();  // another way on: nothing left to redo
    EXPECT_FALSE(Enabled("Canvas/RedoButton"));
    const GameRecord played = gc->Record();
    app.engine().PressKey({eng::Engine::Key::kLetter, 'r'});
    app.Step();
    EXPECT_EQ(gc->Record().board, played.board);
  }
  Load(3);
  EXPECT_EQ(app.Find("Canvas/RedoButton"), nullptr);
}

}  // namespace
}  // namespace zorvat::testing
