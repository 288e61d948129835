/*
 * Plays up to 1500 random steps in each of modes 1, 2 and 3 and checks the game objects against a
 * model kept beside them. Each step copies the grid with Kinds, lets the rules functions say which
 * moves are legal and what a kill scores, carries the action out as a drag and compares the
 * outcome. CheckInvariants then looks for grid, scene and token slots drifting apart. Both random
 * sources are seeded from the mode, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <random>

#include "pieces_fixture.h"

namespace zorvat::piecetest {
namespace {

using rules::Cell;

struct Stats {
  int kills = 0, misses = 0, tokenDrops = 0, refusedTokens = 0, refills = 0, promotions = 0, restarts = 0;
};

// Random legal play through the real components: presses, drags and
// releases as the player makes them, with the invariants checked after each.
class Soak : public PiecesTest, public ::testing::WithParamInterface<int> {
 protected:
  rules::Board Kinds() const {
    rules::Board b = rules::EmptyBoard();
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (const Qizi* q = gc->At(x, y)) b[x][y] = q->type;
    return b;
  }

  int LivePieces() const {
    int n = 0;
    for (const auto& c : gc->gameObject()->children()) n += c->GetComponent<Qizi>() && !c->destroyPending();
    return n;
  }

  int Tokens() const {
    int n = 0;
    for (const auto& h : gc->dianjianglingLists) n += bool(h);
    return n;
  }

  // True when a widget lies over the hole on the screen. A press there would not reach the piece,
  // so the move list leaves out pieces standing on such holes.
  bool Covered(Cell c) { return !app.engine().RaycastAll(app.engine().camera().WorldToScreen(World(c))).empty(); }

  // Grid and scene agree; nothing of a press outlives its release.
  void CheckInvariants(const char* after) {
    // A failed ASSERT here leaves only this function, not the test. The loop condition in the test
    // asks HasFatalFailure, and that is what ends the run.
    int inGrid = 0;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        const Qizi* q = gc->At(x, y);
        if (!q) continue;
        ++inGrid;
        ASSERT_TRUE(rules::IsHole(x, y)) << after;
        ASSERT_EQ(q->indexX, x) << after;
        ASSERT_EQ(q->indexY, y) << after;
        ASSERT_FALSE(q->gameObject()->destroyPending()) << after;
        ASSERT_FALSE(q->isClick) << after;
        ASSERT_TRUE(q->selectedList.empty()) << after;
        ASSERT_FALSE(q->currentSelecte) << after;
        ASSERT_EQ(q->gameObject()->position(), World({x, y})) << after;
      }
    ASSERT_EQ(LivePieces(), inGrid) << "a piece outside the grid, after " << after;
    ASSERT_EQ(CountChildren("Selected") + CountChildren("Selected2"), 0) << after;
    // Filled slots must form a run from slot 0: tokens in 0 and 1 pass, tokens in 0 and 2 fail at
    // i = 2.
    for (int i = 0; i < 3; ++i) {
      const bool filled = bool(gc->dianjianglingLists[i]);
      if (i > 0 && filled) { ASSERT_TRUE(gc->dianjianglingLists[i - 1]) << "gap in the token slots, after " << after; }
    }
    ASSERT_EQ(CountTokens(), Tokens()) << after;
  }
};

TEST_P(Soak, RandomLegalPlayKeepsBoardScoreAndSlotsConsistent) {
  const int mode = GetParam();
  Load(mode);
  const uint64_t seed = 1000 + mode;
  eng::SeedRandom(seed);
  std::mt19937 rng(seed);
  // n must be at least 1, since 0 - 1 wraps around in size_t. As an example, pick(6) == 0 is true
  // about once in six draws.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };

  Stats st;
  int expectedScore = 0;
  constexpr int kActions = 1500;
  for (int step = 0; step < kActions && !HasFatalFailure(); ++step) {
    CloseCongratulations();
    const rules::Board b = Kinds();
    const int count = gc->GetLeftQiziNumber();

    // What a watched video grants, now and then.
    if (mode == 3 && Tokens() == 0 && pick(10) == 0) {
      ASSERT_TRUE(gc->adController->activeSelf());
      gc->adController->SetActive(false);
      gc->InitDianjianglings(1);
      app.Step();
      ASSERT_EQ(Tokens(), 1);
    }
    // Endless mode: now and then drop a token, on a soldier or elsewhere.
    if (mode == 3 && Tokens() > 0 && pick(6) == 0) {
      std::vector<Cell> soldiers, others;
      for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y)
          if (rules::IsHole(x, y)) (b[x][y] == rules::kZu ? soldiers : others).push_back({x, y});
      const bool aimAtSoldier = !soldiers.empty() && pick(4) != 0;
      const Cell at = aimAtSoldier ? soldiers[pick(soldiers.size())] : others[pick(others.size())];
      const int tokensBefore = Tokens();
      const int slot = int(pick(size_t(tokensBefore)));
      app.DragWorld(gc->dianjianglingLists[slot]->position(), World(at));
      if (aimAtSoldier) {
        ++st.tokenDrops;
        ASSERT_NE(Kinds()[at.x][at.y], rules::kZu);
        ASSERT_EQ(Tokens(), tokensBefore - 1);
        ASSERT_EQ(gc->adController->activeSelf(), Tokens() == 0);
      } else {
        ++st.refusedTokens;
        ASSERT_EQ(Kinds(), b);
        ASSERT_EQ(Tokens(), tokensBefore);
      }
      ASSERT_EQ(gc->GetLeftQiziNumber(), count);
      ASSERT_EQ(gc->score, expectedScore);
      CheckInvariants("a token drop");
      continue;
    }

    struct Move {
      Cell from;
      rules::Landing l;
    };
    std::vector<Move> moves;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (b[x][y] != rules::kEmpty && !Covered({x, y}))
          for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) moves.push_back({{x, y}, l});

    // No move is left, or only moves from covered holes: the game starts over with 32 pieces and a
    // score of 0.
    if (moves.empty()) {
      ++st.restarts;
      gc->Reset();
      app.Step();
      expectedScore = 0;
      ASSERT_EQ(gc->score, 0);
      ASSERT_EQ(gc->GetLeftQiziNumber(), 32);
      CheckInvariants("a restart");
      continue;
    }

    const Move m = moves[pick(moves.size())];
    Qizi* mover = gc->At(m.from.x, m.from.y);
    ASSERT_NE(mover, nullptr);

    if (pick(20) == 0) {  // dropped between holes: back home, nothing changes
      ++st.misses;
      // Holes lie 1 apart, so half a unit to the side is midway between two columns, where a piece
      // finds no hole to land in.
      DragTo(m.from, World(m.l.to) + eng::Vec3{0.5f, 0, 0});
      ASSERT_EQ(Kinds(), b);
      ASSERT_EQ(gc->score, expectedScore);
      CheckInvariants("a missed release");
      continue;
    }

    // Read before the drag, because the kill can raise killNumer or promote the mover. The score
    // likewise needs the level and the victim's kind from before the kill.
    const int kind = mover->type, kills = mover->killNumer;
    expectedScore += rules::KillScore(kind, mover->level, b[m.l.victim.x][m.l.victim.y]);
    Drag(m.from, m.l.to);
    ++st.kills;

    ASSERT_EQ(gc->score, expectedScore) << "step " << step;
    const int left = gc->GetLeftQiziNumber();
    // Endless play refills once seven pieces or fewer remain. From 8, a kill leaves 7, and 8 to 10
    // must stand afterwards, so one to three came in. Whether the two vacated holes are empty is
    // asserted only when nothing was refilled.
    if (mode == 3 && count - 1 <= 7) {
      ++st.refills;
      ASSERT_GE(left, 8);
      ASSERT_LE(left, 10);
    } else {
      ASSERT_EQ(left, count - 1);
      ASSERT_EQ(gc->At(m.l.victim.x, m.l.victim.y), nullptr);
      ASSERT_EQ(gc->At(m.from.x, m.from.y), nullptr);
    }
    const Qizi* landed = gc->At(m.l.to.x, m.l.to.y);
    ASSERT_NE(landed, nullptr);
    // A soldier with two kills makes its third here and is promoted, starting again from 0 kills.
    // The piece may then be another object, so mover is compared with it only in the other branch.
    if (mode == 3 && kind == rules::kZu && kills == 2) {
      ++st.promotions;
      ASSERT_NE(landed->type, rules::kZu);
      ASSERT_EQ(landed->killNumer, 0);
    } else {
      ASSERT_EQ(landed, mover);
      ASSERT_EQ(mover->killNumer, mode == 3 ? kills + 1 : 0);
      ASSERT_EQ(mover->level, mode == 3 ? rules::LevelForKills(kills + 1) : 1);
    }
    CheckInvariants("a kill");
  }

  std::printf("mode %d: %d kills, %d misses, %d token drops, %d refused tokens, %d refills, %d promotions, %d restarts\n",
              mode, st.kills, st.misses, st.tokenDrops, st.refusedTokens, st.refills, st.promotions, st.restarts);
  // Lower bounds on what the random play must have reached, so that the run cannot pass with
  // refills, promotions or restarts hardly tried.
  EXPECT_GT(st.kills, 1000);
  if (mode == 3) {
    EXPECT_GT(st.refills, 10);
    EXPECT_GT(st.promotions, 5);
    EXPECT_GT(st.tokenDrops, 5);
  } else {
    EXPECT_GT(st.restarts, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Soak, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

}  // namespace
}  // namespace zorvat::piecetest
