/*
 * Drives single pieces with the pointer on small hand-laid boards and checks what a press, a move
 * and a release do to the piece, the board, the score and the sounds. A press sets isClick, puts a
 * ring on the piece's own hole and lists the landings in selectedList; the release tries those in
 * order, then either captures or sends the piece home. Tests load a mode first and lay the board
 * after it, and Lay returns the pieces in the order given, so pieces[0] is the one moved in the
 * drags. The last tests cover commentary, trails and the fire circle.
 */
#include <set>

#include "board_fixture.h"

namespace zorvat::testing {
namespace {

int SortingOrder(const Qizi* q) { return q->gameObject()->GetComponent<eng::SpriteRenderer>()->sortingOrder; }

// ---------------------------------------------------------------- markers

struct MarkerCase {
  const char* name;
  std::vector<BoardTest::Put> board;  // the first piece is pressed
  std::vector<Cell> markers;          // in the order the release tries them
};

// Each case ends with a release on the piece's own hole, which captures nothing and leaves no
// piece held for the next case. In the horse case the soldier at (4, 4) opens both (4, 5) and (5,
// 4), and the one at (2, 3) adds the plain jump to (1, 3), listed last.
TEST_F(BoardTest, PressListsLandingHolesInReleaseOrder) {
  const MarkerCase cases[] = {
      {"one jump into the centre", {{0, {3, 1}}, {0, {3, 2}}}, {{3, 3}}},
      {"no hole above the top row", {{0, {3, 5}}, {0, {3, 6}}, {0, {3, 4}}}, {{3, 3}}},
      {"cut corner is no landing", {{0, {2, 1}}, {0, {2, 2}}, {0, {2, 0}}, {0, {3, 1}}}, {{2, 3}, {4, 1}}},
      // (1, 1) and (5, 1) lie inside the grid, empty, behind a real piece.
      {"jump into a cut corner is no landing", {{0, {3, 1}}, {0, {2, 1}}, {0, {4, 1}}}, {}},
      {"jump into a corner from the side arm", {{0, {1, 3}}, {0, {1, 4}}, {0, {1, 2}}, {0, {2, 3}}},
       {{3, 3}}},
      {"four ways in the order up, down, right, left",
       {{0, {3, 3}}, {0, {3, 4}}, {0, {3, 2}}, {0, {4, 3}}, {0, {2, 3}}},
       {{3, 5}, {3, 1}, {5, 3}, {1, 3}}},
      {"any kind can be jumped", {{0, {3, 3}}, {1, {3, 4}}, {2, {4, 3}}, {3, {2, 3}}}, {{3, 5}, {5, 3}, {1, 3}}},
      {"nothing to jump", {{0, {3, 1}}}, {}},
      {"landing taken", {{0, {3, 1}}, {0, {3, 2}}, {0, {3, 3}}}, {}},
      {"horse: its own moves, then the soldier's jumps",
       {{2, {3, 3}}, {0, {4, 4}}, {0, {2, 3}}},
       {{4, 5}, {5, 4}, {1, 3}}},
  };
  Load(1);
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto pieces = Lay(c.board);
    Qizi* q = pieces[0];
    app.PressWorld(World({q->indexX, q->indexY}));
    ASSERT_TRUE(q->isClick);
    ASSERT_TRUE(q->currentSelecte);
    EXPECT_EQ(HoleOf(q->currentSelecte.get()), (Cell{q->indexX, q->indexY}));
    EXPECT_EQ(MarkerHoles(*q), c.markers);
    app.ReleaseWorld(World({q->indexX, q->indexY}));
  }
}

TEST_F(BoardTest, HeldPieceFollowsThePointerAndIsDrawnOnTop) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    Load(mode);
    auto pieces = Lay({{0, {3, 1}}, {0, {3, 2}}});
    Qizi* q = pieces[0];
    eng::GameObject* panel = q->gameObject()->Find("Canvas");
    EXPECT_EQ(SortingOrder(q), 1);

    app.PressWorld(World({3, 1}));
    EXPECT_EQ(SortingOrder(q), 2);
    // The information panel belongs to the endless mode, so in modes 1 and 2 it must stay hidden
    // even while the piece is held.
    EXPECT_EQ(panel->activeSelf(), mode == 3);
    // No offset from the grab point; back on the board's plane.
    app.MoveWorld({1.25f, -0.75f, 0});
    EXPECT_NEAR(q->gameObject()->position().x, 1.25f, 1e-5);
    EXPECT_NEAR(q->gameObject()->position().y, -0.75f, 1e-5);
    EXPECT_EQ(q->gameObject()->position().z, 0);
    // Copies of the handles are kept because the release empties the piece's own fields; a handle
    // tests false once its object is gone. The landing is at the centre, and 1.25 across is too
    // far from it to capture, so this release goes home.
    eng::ObjectHandle own = q->currentSelecte;
    eng::ObjectHandle landing = q->selectedList.at(0);

    app.ReleaseWorld({1.25f, -0.75f, 0});
    EXPECT_FALSE(q->isClick);
    EXPECT_EQ(SortingOrder(q), 1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(q->selectedList.empty());
    EXPECT_FALSE(q->currentSelecte);
    EXPECT_FALSE(own);  // no marker outlives the release
    EXPECT_FALSE(landing);
  }
}

// ---------------------------------------------------------------- release

struct WindowCase {
  float dx, dy;
  bool lands;
};

// The window is a square, with each axis tested by itself. (0.49, 0.49) lands although it is about
// 0.69 from the marker, while (0.49, 0.5) fails on y alone, since exactly half a hole is already
// outside.
TEST_F(BoardTest, ReleaseLandsOnlyStrictlyWithinHalfAHole) {
  const WindowCase cases[] = {
      {0.49f, 0.49f, true}, {-0.49f, -0.49f, true}, {0.3f, -0.2f, true}, {0, 0, true},
      {0.5f, 0, false},     {0, 0.5f, false},       {-0.5f, 0, false},   {0, -0.5f, false},
      {0.49f, 0.5f, false},
  };
  Load(1);
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.dx << ", " << c.dy);
    // A bystander keeps the kill from winning the game (and opening the panel).
    auto pieces = Lay({{0, {3, 1}}, {0, {3, 2}}, {0, {0, 2}}});
    Qizi* mover = pieces[0];
    gc->score = 0;
    app.DragWorld(World({3, 1}), {c.dx, c.dy, 0});  // the marker is at the centre, (0, 0)
    const Cell at = c.lands ? Cell{3, 3} : Cell{3, 1};
    // The piece is dropped off centre, so exact equality shows that it snaps to the hole instead
    // of staying where the pointer let go.
    EXPECT_EQ(mover->gameObject()->position(), World(at));  // exactly on the hole either way
    EXPECT_EQ((Cell{mover->indexX, mover->indexY}), at);
    EXPECT_EQ(gc->At(at.x, at.y), mover);
    EXPECT_EQ(gc->At(3, 2) != nullptr, !c.lands);
    EXPECT_EQ(gc->score, c.lands ? 1 : 0);
    EXPECT_EQ(Plays(sounds::Luozi()), c.lands ? 1 : 0);
    EXPECT_EQ(Plays(sounds::Huizi()), c.lands ? 0 : 1);
  }
}

// A piece that was picked up plays the return sound once whenever it fails to land, even if it had
// no marker at all. The board must keep its pieces and the score must stay at zero.
TEST_F(BoardTest, ReleaseWithoutALandingGoesHome) {
  Load(1);
  struct Case {
    const char* name;
    std::vector<Put> board;
    eng::Vec3 releaseAt;
  };
  const Case cases[] = {
      {"no marker at all, dropped on an empty hole", {{0, {3, 1}}}, World({3, 3})},
      {"dropped back on its own hole", {{0, {3, 1}}, {0, {3, 2}}}, World({3, 1})},
      {"dropped off the board", {{0, {3, 1}}, {0, {3, 2}}}, {3.4f, -3.4f, 0}},
      {"dropped on the jumped piece", {{0, {3, 1}}, {0, {3, 2}}}, World({3, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pieces = Lay(c.board);
    app.DragWorld(World({3, 1}), c.releaseAt);
    EXPECT_EQ(pieces[0]->gameObject()->position(), World({3, 1}));
    EXPECT_EQ(gc->At(3, 1), pieces[0]);
    EXPECT_EQ(gc->GetLeftQiziNumber(), int(c.board.size()));
    EXPECT_EQ(gc->score, 0);
    EXPECT_EQ(Plays(sounds::Huizi()), 1);
    EXPECT_EQ(Plays(sounds::Luozi()), 0);
  }
}

TEST_F(BoardTest, CaptureScoresTheVictimThenMovesTheMover) {
  // Pairs of the victim's kind and the points for it: a soldier gives 1, each of the other three
  // kinds gives 3.
  const std::pair<int, int> victims[] = {{0, 1}, {1, 3}, {2, 3}, {3, 3}};
  Load(2);
  for (auto [victimKind, points] : victims) {
    SCOPED_TRACE(::testing::Message() << "victim kind " << victimKind);
    auto pieces = Lay({{0, {3, 1}}, {victimKind, {3, 2}}, {0, {0, 4}}, {0, {6, 2}}});
    Qizi* mover = pieces[0];
    mover->level = 4;  // a soldier's level never adds to its kills
    // The victim is destroyed by the capture, so it is watched through a handle and pieces[1] is
    // not read after the drag.
    eng::ObjectHandle victim = pieces[1]->gameObject();
    // The score is compared as a difference, so the check does not depend on what earlier cases
    // added.
    const int before = gc->score;

    Drag({3, 1}, {3, 3});
    EXPECT_EQ(gc->score - before, points);
    EXPECT_FALSE(victim);
    EXPECT_EQ(gc->At(3, 2), nullptr);
    EXPECT_EQ(gc->At(3, 1), nullptr);
    EXPECT_EQ(gc->At(3, 3), mover);
    EXPECT_EQ((Cell{mover->indexX, mover->indexY}), (Cell{3, 3}));
    EXPECT_EQ(mover->gameObject()->position(), World({3, 3}));
    EXPECT_EQ(gc->GetLeftQiziNumber(), 3);
    EXPECT_EQ(Plays(sounds::Luozi()), 1);
    EXPECT_EQ(Plays(sounds::Huizi()), 0);
    EXPECT_EQ(mover->killNumer, 0);  // kills are counted in the endless mode only
  }
}

TEST_F(BoardTest, OneCapturePerRelease) {
  Load(1);
  // Two markers; the release takes the one under the piece and stops.
  auto pieces = Lay({{0, {3, 3}}, {0, {3, 4}}, {0, {3, 2}}});
  // The upward landing (3, 5) is tried first and does not match, so this release has to reach the
  // second marker. The piece at (3, 4) must survive, which shows that only the chosen jump
  // captures.
  Drag({3, 3}, {3, 1});
  EXPECT_EQ(gc->At(3, 1), pieces[0]);
  EXPECT_EQ(gc->At(3, 2), nullptr);
  EXPECT_EQ(gc->At(3, 4), pieces[1]);
  EXPECT_EQ(gc->score, 1);
  EXPECT_EQ(Plays(sounds::Luozi()), 1);
}

TEST_F(BoardTest, KillThatWinsTheNormalGameIsJudgedOnTheNewBoard) {
  Load(1);
  auto pieces = Lay({{0, {3, 1}}, {0, {3, 2}}});
  Drag({3, 1}, {3, 3});
  // Two pieces stood here before the drag. Judged before the victim is removed, the count would be
  // 2 and the achievement would not be given.
  EXPECT_EQ(gc->GetLeftQiziNumber(), 1);
  EXPECT_EQ(gc->GetLeftQizi(), pieces[0]);
  EXPECT_EQ(app.prefs().GetInt("Achievement1Button"), 1);
  EXPECT_EQ(app.Text("Canvas/CongratulatePanel/CongratulateImage/CongratulateText"), "获得成就：Zorvat大师");
  EXPECT_EQ(Plays(sounds::Congratulate()), 1);
}

TEST_F(BoardTest, EndlessKillCountsAndRefillsWhenSevenAreLeft) {
  struct Case {
    int mode;
    int piecesBefore;
    bool refilled;
    int kills;
  };
  // With 8 pieces the kill leaves 7 and the endless mode refills; with 9 it leaves 8 and does not.
  // Modes 1 and 2 reach 7 as well, to show that the refill and the kill count depend on the mode.
  const Case cases[] = {{3, 8, true, 1}, {3, 9, false, 1}, {1, 8, false, 0}, {2, 8, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.piecesBefore << " pieces");
    Load(c.mode);
    std::vector<Put> board = {{0, {3, 1}}, {0, {3, 2}}, {0, {0, 2}}, {0, {0, 4}},
                              {0, {6, 2}}, {0, {6, 4}}, {0, {2, 6}}, {0, {4, 6}}, {0, {2, 0}}};
    // Cuts from the back, so the mover and its victim, the first two entries, are in each case.
    // The list holds 9 entries; a larger count would add default ones.
    board.resize(c.piecesBefore);
    auto pieces = Lay(board);
    Drag({3, 1}, {3, 3});
    const int left = gc->GetLeftQiziNumber();
    if (c.refilled) {
      // A refill adds one to three pieces to the 7 left, hence a range of 8 to 10.
      EXPECT_GE(left, 8);
      EXPECT_LE(left, 10);
    } else {
      EXPECT_EQ(left, c.piecesBefore - 1);
    }
    EXPECT_EQ(pieces[0]->killNumer, c.kills);
  }
}

// ---------------------------------------------------------------- widgets over the board

TEST_F(BoardTest, PressThroughAWidgetDoesNothing) {
  // The endless mode is used because its information panel opens on a press; in the other modes
  // the check that it stays hidden would prove nothing.
  Load(3);
  auto pieces = Lay({{0, {3, 1}}, {0, {3, 2}}});
  Qizi* q = pieces[0];
  // A button lying over the piece's hole.
  const eng::Vec2 s = app.engine().camera().WorldToScreen(World({3, 1}));
  eng::GameObject* cover = gc->canvas->CreateChild("Cover");
  cover->AddComponent<eng::RectTransform>()->rect = {s.x - 40, s.y - 40, 80, 80};
  cover->AddComponent<eng::UiImage>();
  int clicks = 0;
  cover->AddComponent<eng::Button>()->AddListener([&] { ++clicks; });
  app.Step();
  // A text of the test's own: any commentary caused by the press would overwrite it.
  gc->tucaoText->text = "不变";

  app.PressWorld(World({3, 1}));
  EXPECT_FALSE(q->isClick);
  EXPECT_FALSE(q->currentSelecte);
  EXPECT_TRUE(q->selectedList.empty());
  EXPECT_EQ(SortingOrder(q), 1);
  EXPECT_FALSE(q->gameObject()->Find("Canvas")->activeSelf());
  EXPECT_EQ(Line(), "不变");
  app.MoveWorld(World({3, 3}));
  EXPECT_EQ(q->gameObject()->position(), World({3, 1}));
  app.ReleaseWorld(World({3, 3}));
  EXPECT_EQ(gc->At(3, 1), q);
  EXPECT_EQ(gc->At(3, 2) != nullptr, true);
  EXPECT_TRUE(app.audio().played().empty());  // not even the return sound

  // The button itself still works, and with it gone the piece can be taken.
  app.PressWorld(World({3, 1}));
  app.ReleaseWorld(World({3, 1}));
  // Only the second press counts as a click. The first one also began on the button but was
  // released over (3, 3), away from it.
  EXPECT_EQ(clicks, 1);
  cover->SetActive(false);
  app.PressWorld(World({3, 1}));
  EXPECT_TRUE(q->isClick);
  EXPECT_EQ(q->IsPointerOverGameObject(s), false);
  app.ReleaseWorld(World({3, 1}));
}

TEST_F(BoardTest, OpenCongratulationPanelKeepsThePiecesStill) {
  Load(1);
  auto pieces = Lay({{0, {3, 1}}, {0, {3, 2}}});
  gc->ShowCongratuatePanel("获得成就：Zorvat大师");
  // The same drag captures and wins when no panel is open, so an unchanged board here is due to
  // the panel alone.
  Drag({3, 1}, {3, 3});
  EXPECT_EQ(gc->At(3, 1), pieces[0]);
  EXPECT_EQ(gc->score, 0);
}

// ---------------------------------------------------------------- commentary on press

TEST_F(BoardTest, PressingAPieceSpeaksForItsKind) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    Load(mode);
    // Refers to the list inside the current controller, so it is taken again after each Load.
    const std::vector<std::string>& modeLines =
        mode == 1 ? gc->tucaoMode1 : mode == 2 ? gc->tucaoMode2 : gc->tucaoMode3;
    auto pieces = Lay({{0, {3, 1}}, {1, {3, 5}}, {3, {0, 3}}});
    std::set<std::string> seen;
    for (int i = 0; i < 30; ++i) {
      app.PressWorld(World({3, 1}));
      ASSERT_NE(std::find(modeLines.begin(), modeLines.end(), Line()), modeLines.end()) << Line();
      seen.insert(Line());
      app.ReleaseWorld(World({3, 1}));
    }
    // A single line repeated thirty times would pass the check in the loop, so at least two
    // different ones are required.
    EXPECT_GT(seen.size(), 1u);
    app.PressWorld(World({3, 5}));
    EXPECT_EQ(Line(), "主公，此乃战车，很厉害的哦，可以横冲直撞无视距离杀敌！");
    app.ReleaseWorld(World({3, 5}));
    app.PressWorld(World({0, 3}));
    EXPECT_EQ(Line(), "主公，此乃炮车，杀敌后可以在敌后任意空地落脚，十分厉害！");
    app.ReleaseWorld(World({0, 3}));
  }
}

// ---------------------------------------------------------------- trail

TEST_F(BoardTest, TrailStepIsBoundedAndEvenlySpaced) {
  Load(2);
  auto pieces = Lay({{1, {3, 0}}, {0, {6, 3}}});
  Qizi* chariot = pieces[0];
  eng::Trail* trail = chariot->myTrail.get();
  ASSERT_NE(trail, nullptr);
  ASSERT_GT(trail->duration, 0);

  // A long frame counts as 0.066 s however long it took.
  for (float carried : {0.0f, 0.001f, 0.0029f}) {
    SCOPED_TRACE(::testing::Message() << "carried " << carried);
    trail->Clear();
    chariot->tempT = carried;
    app.Step(1, 0.1f);
    EXPECT_FLOAT_EQ(chariot->t, 0.066f);
    EXPECT_GE(trail->samples().size(), 21u);
    EXPECT_LE(trail->samples().size(), 23u);
    EXPECT_GE(chariot->tempT, 0);
    EXPECT_LT(chariot->tempT, chariot->animationIncrement);
    const float now = app.engine().time();
    EXPECT_GE(trail->samples().front().time, now - 0.066f);
    // The last sub-step may run up to one increment past the clock.
    EXPECT_LE(trail->samples().back().time, now + chariot->animationIncrement);
    EXPECT_FLOAT_EQ(trail->lastUpdate(), now);
  }

  // A standing clock leaves everything as it was.
  const size_t count = trail->samples().size();
  const float tempT = chariot->tempT, last = trail->lastUpdate();
  app.Step(1, 0.0f);
  EXPECT_EQ(trail->samples().size(), count);
  EXPECT_EQ(chariot->tempT, tempT);
  EXPECT_EQ(trail->lastUpdate(), last);

  // Across ordinary frames the samples stay 0.003 s apart.
  trail->Clear();
  // A frame of 1/60 s holds about 5.6 sub-steps, so the remainder has to pass into the next frame
  // or the gaps would be uneven at each frame border. Six frames make about 33 steps; asking for
  // more than 20 samples keeps the loop below from passing on a nearly empty trail.
  app.Step(6, 1.0f / 60);
  const auto& s = trail->samples();
  ASSERT_GT(s.size(), 20u);
  for (size_t i = 1; i < s.size(); ++i) EXPECT_NEAR(s[i].time - s[i - 1].time, 0.003f, 2e-4f) << i;

  // A soldier's trail is switched off and never keeps a sample.
  eng::Trail* soldierTrail = pieces[1]->myTrail.get();
  ASSERT_NE(soldierTrail, nullptr);
  EXPECT_LE(soldierTrail->duration, 0);
  soldierTrail->AddSample(app.engine().time());
  app.Step(1, 0.02f);
  EXPECT_TRUE(soldierTrail->samples().empty());
}

// ---------------------------------------------------------------- fire circle

TEST_F(BoardTest, FireCircleOutlivesItsPieceForExactlyItsLife) {
  Load(3);
  auto pieces = Lay({{0, {3, 1}}, {0, {3, 2}}});
  // The burst hangs under the controller and not under the piece, which is why it can outlast the
  // capture.
  pieces[1]->PlayFireCircleSpecialEffect();
  ASSERT_EQ(CountUnderController<scenes::FireCircleBurst>(), 1);
  scenes::FireCircleBurst* fx = nullptr;
  for (const auto& c : gc->gameObject()->children())
    if (auto* b = c->GetComponent<scenes::FireCircleBurst>()) fx = b;
  eng::ObjectHandle fxObj = fx->gameObject();
  EXPECT_EQ(fxObj->position(), World({3, 2}));
  const float scale0 = fxObj->localScale.x;

  Drag({3, 1}, {3, 3});  // its piece is captured at once (a refill may fill the hole)
  // Compares with the old piece and not with null: one piece is left after the capture, so the
  // endless mode refills and may put a new piece here.
  ASSERT_NE(gc->At(3, 2), pieces[1]);
  app.Advance(0.5f);
  ASSERT_TRUE(fxObj);
  EXPECT_GT(fxObj->localScale.x, scale0);
  EXPECT_LT(fxObj->GetComponent<eng::SpriteRenderer>()->color.a, 1.0f);
  // Now at least 1.05 s have passed and the burst must still exist; 0.2 s later it must be gone.
  // The handle can be tested after that, while fx must not be used any more.
  app.Advance(0.55f);
  EXPECT_TRUE(fxObj);
  app.Advance(0.2f);
  EXPECT_FALSE(fxObj);
}

}  // namespace
}  // namespace zorvat::testing
