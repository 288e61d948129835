/*
 * Plays captures with promoted pieces through the headless app's pointer input and checks what
 * each one leaves on the board, in the score, in the markers and in the sound record. The table
 * suite presses a piece, reads its markers while it is held, then releases it on one of them. The
 * other two tests cover releases that miss the landing window and a mode in which kills do not
 * raise the level. Load has to come before Lay in each test, because Lay works on the controller
 * that Load stores in gc.
 */
#include <gtest/gtest.h>

#include "pieces_fixture.h"

namespace zorvat::piecetest {
namespace {

using rules::Cell;
using rules::kJu;
using rules::kMa;
using rules::kPao;
using rules::kZu;

// A promoted piece pressed, its markers read, then released on one landing.
struct MoveCase {
  const char* name;
  int kind;
  int level;
  Cell from;
  std::vector<Put> others;
  std::vector<Cell> markers;  // in list order
  Cell target;
  // The hole the capture must empty, which need not be next to the target: the cannon running from
  // (3,0) to (3,4) takes the piece on (3,1).
  Cell victim;
  int score;
  std::vector<Cell> untouched;  // holes that must keep what they held
};

class PromotedMoves : public PiecesTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PromotedMoves, MarkersThenCaptureOntoTheChosenLanding) {
  const MoveCase& c = GetParam();
  Load(1);  // no kill count, no refill: the move alone
  std::vector<Put> all = c.others;
  // Lay returns pieces in the order given, so the mover has to be inserted first for front() to
  // pick it.
  all.insert(all.begin(), {c.kind, c.from});
  Qizi* mover = Lay(all).front();
  mover->level = c.level;
  std::vector<int> before;
  for (Cell u : c.untouched) before.push_back(KindAt(u));

  app.PressWorld(World(c.from));
  ASSERT_TRUE(mover->isClick);
  EXPECT_EQ(MarkerHoles(*mover).size(), c.markers.size());
  EXPECT_EQ(MarkerHoles(*mover), c.markers);
  EXPECT_EQ(CountChildren("Selected"), 1);

  // Drops the sounds of the press, so the counts below cover the move and the release only.
  Mark();
  app.MoveWorld(World(c.target));
  app.ReleaseWorld(World(c.target));

  EXPECT_EQ(gc->score, c.score);
  EXPECT_EQ(At(c.target), mover);
  EXPECT_EQ(mover->indexX, c.target.x);
  EXPECT_EQ(mover->indexY, c.target.y);
  EXPECT_EQ(At(c.from), nullptr);
  EXPECT_EQ(At(c.victim), nullptr);
  EXPECT_EQ(mover->gameObject()->position(), World(c.target));
  EXPECT_EQ(Played(sounds::Luozi()), 1);
  EXPECT_EQ(Played(sounds::Huizi()), 0);
  for (size_t i = 0; i < c.untouched.size(); ++i) EXPECT_EQ(KindAt(c.untouched[i]), before[i]) << i;
  // Counts cannot be negative, so a zero sum means both kinds of marker are gone.
  EXPECT_EQ(CountChildren("Selected") + CountChildren("Selected2"), 0);
  // all includes the mover, so one less means exactly one piece was taken.
  EXPECT_EQ(gc->GetLeftQiziNumber(), int(all.size()) - 1);
}

// Each score is the victim's value plus the mover's level: a level 3 chariot taking a horse gives
// 3 + 3 = 6. The row name becomes the test name, so it must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, PromotedMoves,
    ::testing::Values(
        MoveCase{"ju_charges_far", kJu, 1, {3, 0}, {{kZu, {3, 3}}}, {{3, 4}}, {3, 4}, {3, 3}, 2,
                 {{3, 1}, {3, 2}, {2, 0}, {4, 0}}},
        MoveCase{"ju_level3_kills_soldier", kJu, 3, {2, 3}, {{kZu, {4, 3}}, {kZu, {2, 5}}}, {{2, 6}, {5, 3}},
                 {5, 3}, {4, 3}, 4, {{2, 5}}},
        MoveCase{"ju_level3_kills_horse", kJu, 3, {2, 3}, {{kMa, {2, 1}}}, {{2, 0}}, {2, 0}, {2, 1}, 6, {}},
        MoveCase{"ma_l_move", kMa, 1, {3, 3}, {{kZu, {4, 4}}}, {{4, 5}, {5, 4}}, {4, 5}, {4, 4}, 2, {{3, 4}}},
        MoveCase{"ma_blocked_leg_then_jump_level2", kMa, 2, {3, 3}, {{kZu, {4, 4}}, {kZu, {3, 4}}},
                 {{5, 4}, {3, 5}}, {3, 5}, {3, 4}, 3, {{4, 4}}},
        MoveCase{"pao_run_far_landing", kPao, 1, {3, 0}, {{kZu, {3, 1}}, {kZu, {3, 5}}},
                 {{3, 2}, {3, 3}, {3, 4}}, {3, 4}, {3, 1}, 2, {{3, 5}, {3, 2}, {3, 3}}},
        MoveCase{"pao_level4_kills_chariot", kPao, 4, {2, 3}, {{kJu, {1, 3}}}, {{0, 3}}, {0, 3}, {1, 3}, 7, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every promoted kind goes home, unchanged, when released off its markers.
TEST_F(PiecesTest, PromotedPiecesReturnWhenReleasedOffEveryMarker) {
  struct Case {
    int kind;
    Cell from;
    Put other;
    Cell landing;
  } cases[] = {
      {kJu, {3, 0}, {kZu, {3, 3}}, {3, 4}},
      {kMa, {3, 3}, {kZu, {4, 4}}, {4, 5}},
      {kPao, {3, 0}, {kZu, {3, 1}}, {3, 2}},
  };
  Load(1);
  for (const Case& c : cases) {
    Qizi* mover = Lay({{c.kind, c.from}, c.other}).front();
    // The last drag of each round captures, so the baseline is read again for each piece.
    const int score = gc->score;
    // Exactly 0.5 off in y fails the strict window; 0.49 off in both lands.
    Mark();
    // The cannon also has a landing at (3,3), and this point lies exactly 0.5 from that one too,
    // so neither may accept it.
    DragTo(c.from, World(c.landing) + eng::Vec3{0, 0.5f, 0});
    EXPECT_EQ(Played(sounds::Huizi()), 1) << c.kind;
    EXPECT_EQ(Played(sounds::Luozi()), 0) << c.kind;
    EXPECT_EQ(mover->gameObject()->position(), World(c.from)) << c.kind;
    EXPECT_EQ(At(c.from), mover);
    EXPECT_EQ(KindAt(c.other.at), c.other.kind);
    EXPECT_EQ(gc->score, score);

    // The window is strict in x as well, on either side.
    for (float dx : {-0.5f, 0.5f}) {
      Mark();
      DragTo(c.from, World(c.landing) + eng::Vec3{dx, 0, 0});
      EXPECT_EQ(Played(sounds::Huizi()), 1) << c.kind << " dx " << dx;
      EXPECT_EQ(At(c.from), mover) << c.kind << " dx " << dx;
      EXPECT_EQ(mover->gameObject()->position(), World(c.from)) << c.kind << " dx " << dx;
      EXPECT_EQ(gc->score, score);
    }

    // This drag captures and moves the piece, so it must follow the refused ones. The piece has to
    // end on the hole's exact centre, not where it was let go.
    DragTo(c.from, World(c.landing) + eng::Vec3{0.49f, -0.49f, 0});
    EXPECT_EQ(At(c.landing), mover) << c.kind;
    EXPECT_EQ(mover->gameObject()->position(), World(c.landing));
  }
}

// In the chess mode nothing counts kills: promoted pieces stay at level 1.
TEST_F(PiecesTest, ChessModePromotedPiecesStayAtLevelOne) {
  Load(2);
  // The chariot jumps (3,1) to reach (3,2), then (3,3) to reach (3,4).
  Qizi* ju = Lay({{kJu, {3, 0}}, {kZu, {3, 1}}, {kZu, {3, 3}}, {kZu, {3, 5}}}).front();
  Drag({3, 0}, {3, 2});
  Drag({3, 2}, {3, 4});
  EXPECT_EQ(At({3, 4}), ju);
  EXPECT_EQ(ju->killNumer, 0);
  EXPECT_EQ(ju->level, 1);
  EXPECT_EQ(gc->score, 4);  // (1 + 1) twice
}

}  // namespace
}  // namespace zorvat::piecetest
