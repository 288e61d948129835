// The proofs that one piece is out of reach: what they rest on holds for
// every jump, and they never call a position lost that can still be won.
#include "game/solver/bounds.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "game/board/rules.h"
#include "game/solver/bitboard.h"

namespace zorvat::solver {
namespace {

uint64_t RandomSoldiers(std::mt19937& rng, int pieces) {
  uint64_t occ = 0;
  std::uniform_int_distribution<int> hole(0, kHoles - 1);
  while (__builtin_popcountll(occ) < pieces) occ |= uint64_t{1} << hole(rng);
  return occ;
}

// Fewest pieces by every line, straight from rules.h.
int Fewest(const rules::Board& b, std::map<rules::Board, int>& memo) {
  if (auto it = memo.find(b); it != memo.end()) return it->second;
  int pieces = 0, best = 99;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (b[x][y] == rules::kEmpty) continue;
      ++pieces;
      for (const rules::Landing& l : rules::ZuLandings(b, {x, y})) {
        rules::Board n = b;
        n[l.to.x][l.to.y] = rules::kZu;
        n[x][y] = n[l.victim.x][l.victim.y] = rules::kEmpty;
        best = std::min(best, Fewest(n, memo));
      }
    }
  return memo[b] = best == 99 ? pieces : best;
}

TEST(OnePieceBounds, EveryJumpKeepsTheClassAndRaisesNoResourceCount) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pieces(2, 31);
  int jumps = 0;
  for (int i = 0; i < 2000; ++i) {
    const uint64_t occ = RandomSoldiers(rng, pieces(rng));
    const Bits b{occ, 0, 0};
    BitMove moves[kMaxMoves];
    const int n = GenerateMoves(b, moves);
    for (int m = 0; m < n; ++m) {
      const uint64_t next = Play(b, moves[m]).occ;
      ++jumps;
      ASSERT_EQ(LastPieceHoles(next), LastPieceHoles(occ));
      for (int h = 0; h < kHoles; ++h) ASSERT_LE(ResourceCount(next, h), ResourceCount(occ, h) + 1e-12);
    }
  }
  EXPECT_GT(jumps, 10000);
}

TEST(OnePieceBounds, ALonePieceIsItsOwnClassAndCount) {
  for (int h = 0; h < kHoles; ++h) {
    const uint64_t one = uint64_t{1} << h;
    EXPECT_NE(LastPieceHoles(one) & one, 0u) << h;
    EXPECT_DOUBLE_EQ(ResourceCount(one, h), 1.0);
    EXPECT_FALSE(OnePieceImpossible(one)) << h;
  }
  EXPECT_EQ(LastPieceHoles(0), 0u);
}

// Small boards against the brute force: never "impossible" where one piece
// can be reached; and each of the two arguments proves some boards lost.
TEST(OnePieceBounds, NeverWrongAndOftenRight) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pieces(2, 9);
  int lost = 0, byClass = 0, byCount = 0;
  for (int i = 0; i < 3000; ++i) {
    const uint64_t occ = RandomSoldiers(rng, pieces(rng));
    std::map<rules::Board, int> memo;
    const int fewest = Fewest(ToBoard({occ, 0, 0}), memo);
    if (OnePieceImpossible(occ)) {
      ASSERT_GT(fewest, 1) << std::hex << occ;
      ++lost;
      (LastPieceHoles(occ) == 0 ? byClass : byCount)++;
    }
  }
  EXPECT_GT(lost, 1000);
  EXPECT_GT(byClass, 100);
  EXPECT_GT(byCount, 100);
}

}  // namespace
}  // namespace zorvat::solver
