// The end of a game: a board left without a move is said at once, and a
// game in progress asks before 重新开始 or 退出游戏 throw it away.
#include "board_fixture.h"
#include "game/board/game_record.h"

namespace zorvat::testing {
namespace {

using rules::kJu, rules::kZu;

constexpr const char* kStuckLine = "启禀主公，棋盘上已无子可走。可悔棋再试，或重新开始";

struct EndCase {
  const char* name;
  int mode;
  std::vector<GameSceneTest::Put> layout;
  Cell from, to;
  bool stuck;  // the line says no move is left
};

// Each kill leaves the board it names; only a board of two pieces or more
// without a move is stuck (one piece is a win).
const EndCase kEndCases[] = {
    {"TwoApart", 1, {{kZu, {3, 0}}, {kZu, {3, 1}}, {kZu, {3, 5}}}, {3, 0}, {3, 2}, true},
    {"OneLeftIsAWin", 1, {{kZu, {3, 0}}, {kZu, {3, 1}}}, {3, 0}, {3, 2}, false},
    {"AMoveRemains", 1, {{kZu, {3, 0}}, {kZu, {3, 1}}, {kZu, {3, 3}}, {kZu, {2, 2}}}, {3, 0}, {3, 2}, false},
    // A chariot would charge up the column: chess counts its kinds' moves.
    {"ChessStuck", 2, {{kZu, {3, 0}}, {kZu, {3, 1}}, {kZu, {3, 5}}}, {3, 0}, {3, 2}, true},
    {"ChariotCanCharge", 2, {{kJu, {3, 0}}, {kZu, {3, 1}}, {kZu, {3, 5}}}, {3, 0}, {3, 2}, false},
};

class GameEndTest : public BoardTest {
 protected:
  bool PanelOpen() const { return app.Visible("Canvas/ConfirmPanel"); }
  bool UndoEnabled() const { return gc->undoButton && gc->undoButton->interactable; }
};

TEST_F(GameEndTest, ABoardWithoutAMoveIsSaidAtOnce) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    Load(c.mode);
    Lay(c.layout);
    const std::string before = Line();
    Drag(c.from, c.to);
    ASSERT_NE(At(c.to), nullptr) << "the kill did not happen";
    if (c.stuck) {
      EXPECT_EQ(Line(), kStuckLine);
      // The way out it names is there: undo brings the board back and the line with it.
      ASSERT_TRUE(UndoEnabled());
      ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
      EXPECT_NE(Line(), kStuckLine);
    } else {
      EXPECT_NE(Line(), kStuckLine);
    }
  }
}

TEST_F(GameEndTest, RestartAndExitAskOnlyWhileAGameIsInProgress) {
  Load(1);
  // Untouched: one touch, as before.
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  EXPECT_FALSE(PanelOpen());

  PlayFirstMove();
  const GameRecord played = gc->Record();
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  ASSERT_TRUE(PanelOpen());
  EXPECT_EQ(app.Text("Canvas/ConfirmPanel/Panel/Title"), "重新开始");
  // The board takes nothing while it asks, and 取消 changes nothing.
  PlayFirstMove();
  EXPECT_EQ(gc->Record().board, played.board);
  ASSERT_TRUE(app.Tap("Canvas/ConfirmPanel/Panel/CloseButton"));
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(gc->Record().board, played.board);
  EXPECT_NE(app.prefs().GetText("KeptGame1"), "");

  // The back key closes the question the same way.
  ASSERT_TRUE(app.Tap("Canvas/ExitButton"));
  ASSERT_TRUE(PanelOpen());
  EXPECT_EQ(app.Text("Canvas/ConfirmPanel/Panel/Title"), "退出游戏");
  app.engine().PressBack();
  app.Step();
  EXPECT_FALSE(PanelOpen());
  EXPECT_FALSE(app.engine().quitRequested());
  EXPECT_EQ(app.engine().currentScene(), "NormalModeScene");

  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  ASSERT_TRUE(app.Tap("Canvas/ConfirmPanel/Panel/ConfirmButton"));
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
  EXPECT_EQ(app.prefs().GetText("KeptGame1"), "");

  PlayFirstMove();
  ASSERT_TRUE(app.Tap("Canvas/ExitButton"));
  EXPECT_FALSE(app.engine().quitRequested());
  ASSERT_TRUE(app.Tap("Canvas/ConfirmPanel/Panel/ConfirmButton"));
  EXPECT_TRUE(app.engine().quitRequested());
}

TEST_F(GameEndTest, AFinishedOrUndoneGameRestartsAtOneTouch) {
  Load(1);
  Lay({{kZu, {3, 0}}, {kZu, {3, 1}}, {kZu, {3, 5}}});
  Drag({3, 0}, {3, 2});  // nothing can move now
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);

  PlayFirstMove();
  ASSERT_TRUE(app.Tap("Canvas/UndoButton"));  // back at the opening
  ASSERT_TRUE(app.Tap("Canvas/ExitButton"));
  EXPECT_FALSE(PanelOpen());
  EXPECT_TRUE(app.engine().quitRequested());
}

}  // namespace
}  // namespace zorvat::testing
