// Play by keys: the cursor, taking and letting go, tokens, undo and hint.
#include "assets/sounds.h"
#include "board_fixture.h"
#include "game/board/hint_control.h"
#include "game/board/keyboard_play.h"
#include "game/pieces/dianjiangling.h"

namespace zorvat::testing {
namespace {

using Key = eng::Engine::Key;

class KeyboardTest : public BoardTest {
 protected:
  // Steps a frame after the key, so a caller can check its effect at once and a string of arrows
  // moves one hole per frame.
  void Press(Key k, char letter = 0) {
    app.engine().PressKey({k, letter});
    app.Step();
  }
  void Keys(const std::string& arrows) {
    // Any letter but l, r or u counts as down, so a slip in a key string moves the cursor instead
    // of failing.
    for (char c : arrows) Press(c == 'l' ? Key::kLeft : c == 'r' ? Key::kRight : c == 'u' ? Key::kUp : Key::kDown);
  }
  Cell Cursor() const { return gc->keyboard->cursor(); }
  eng::GameObject* CursorMark() const {
    // A mark waiting to be destroyed can still be in the child list, so it does not count as
    // shown.
    for (const auto& c : gc->gameObject()->children())
      if (c->name == "KeyCursor" && !c->destroyPending()) return c.get();
    return nullptr;
  }
};

TEST_F(KeyboardTest, ArrowsWalkTheHolesAndSkipTheCornersOfTheCross) {
  Load(1);
  EXPECT_EQ(CursorMark(), nullptr);  // shown from the first key on
  // The steps build on each other from the centre, (3, 3): "dd" from (4, 6) gives (4, 4), then
  // "rr" gives (6, 4). At (1, 2) a step down is refused because (1, 1) is a cut corner, while a
  // step left still reaches (0, 2).
  const struct {
    std::string keys;
    Cell at;
  } steps[] = {
      {"u", {3, 4}}, {"uu", {3, 6}}, {"u", {3, 6}},  // the top edge holds it
      {"r", {4, 6}}, {"r", {4, 6}},                  // no hole to the right up here
      {"dd", {4, 4}}, {"rr", {6, 4}}, {"d", {6, 3}}, {"dd", {6, 2}},
      {"lllll", {1, 2}}, {"d", {1, 2}}, {"l", {0, 2}},
  };
  for (const auto& s : steps) {
    Keys(s.keys);
    SCOPED_TRACE(s.keys);
    EXPECT_EQ(Cursor(), s.at);
    ASSERT_NE(CursorMark(), nullptr);
    EXPECT_EQ(HoleOf(CursorMark()), s.at);
  }
}

TEST_F(KeyboardTest, EnterTakesAndLetsGoSpaceToo) {
  Load(1);
  Keys("dd");  // (3, 1)
  Press(Key::kEnter);
  Qizi* q = At({3, 1});
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->keyHeld);
  // At the opening only the centre is empty, so the jump over (3, 2) is the one landing.
  EXPECT_EQ(MarkerHoles(*q), (std::vector<Cell>{{3, 3}}));
  // The pointer takes nothing while the keys hold a piece.
  app.PressWorld(World({3, 5}));
  EXPECT_FALSE(At({3, 5})->isClick);
  app.ReleaseWorld(World({3, 5}));
  Keys("uu");
  EXPECT_EQ(HoleOf(q->gameObject()), (Cell{3, 3}));  // carried over the cursor
  Press(Key::kSpace);
  EXPECT_EQ(At({3, 3}), q);
  EXPECT_EQ(At({3, 2}), nullptr);
  EXPECT_EQ(gc->score, 1);
  EXPECT_FALSE(gc->KeyboardHolds());
}

TEST_F(KeyboardTest, LettingGoOffALandingOrEscapePutsThePieceBack) {
  Load(1);
  Keys("dd");
  Press(Key::kEnter);
  Keys("r");
  app.audio().Clear();
  Press(Key::kEnter);  // (4, 1) is no landing
  EXPECT_EQ(HoleOf(At({3, 1})->gameObject()), (Cell{3, 1}));
  EXPECT_EQ(Plays(sounds::Huizi()), 1);

  // The cursor stayed at (4, 1) when the piece went home, so one step left is back on it. "uu"
  // then carries the piece over a real landing, and Escape must still not capture.
  Keys("l");
  Press(Key::kEnter);
  Keys("uu");
  app.audio().Clear();
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "NormalModeScene");  // Escape put it back, nothing more
  EXPECT_EQ(HoleOf(At({3, 1})->gameObject()), (Cell{3, 1}));
  EXPECT_EQ(CountChildren("Selected2"), 0);
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
  app.engine().PressBack();  // now nothing is held: back leaves
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
}

TEST_F(KeyboardTest, TTakesTheFirstTokenOntoTheSoldierUnderTheCursor) {
  Load(3);
  Keys("u");  // (3, 4)
  Press(Key::kLetter, 't');
  Press(Key::kEnter);
  EXPECT_NE(KindAt({3, 4}), rules::kZu);
  // One of the two tokens is spent; the later drops must leave this count at one.
  EXPECT_EQ(CountUnderController<Dianjiangling>(), 1);
  // On an empty hole the token goes back to its slot.
  Keys("d");
  Press(Key::kLetter, 't');
  Press(Key::kEnter);
  EXPECT_EQ(CountUnderController<Dianjiangling>(), 1);
  Press(Key::kLetter, 't');
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(CountUnderController<Dianjiangling>(), 1);
  EXPECT_EQ(app.engine().currentScene(), "EndlessModeScene");
  EXPECT_FALSE(gc->dianjianglingLists[0]->GetComponent<Dianjiangling>()->keyHeld);
}

TEST_F(KeyboardTest, KeysWaitWhileAPanelCoversTheBoard) {
  Load(1);
  ASSERT_TRUE(app.Tap("Canvas/SetController/SetButton"));
  Keys("dd");
  Press(Key::kEnter);
  EXPECT_FALSE(gc->KeyboardHolds());
  EXPECT_EQ(CursorMark(), nullptr);
}

TEST_F(KeyboardTest, UUndoesAndHAsksTheAdviser) {
  Load(1);
  Keys("dd");
  Press(Key::kEnter);
  Keys("uu");
  Press(Key::kEnter);
  ASSERT_EQ(gc->GetLeftQiziNumber(), 31);
  Press(Key::kLetter, 'u');
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
  Press(Key::kLetter, 'h');
  // After one frame the search may be running or already done; either state shows that the key was
  // heard.
  EXPECT_TRUE(gc->hint->thinking() || gc->hint->hasMove());
}

}  // namespace
}  // namespace zorvat::testing
