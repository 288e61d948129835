// The book of early normal-mode positions: whole, closed under the moves,
// and in agreement with the search below it.
#include "game/solver/book.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/board/rules.h"
#include "game/solver/adviser.h"
#include "game/solver/bitboard.h"

namespace zorvat::solver {
namespace {

uint64_t Canonical(uint64_t occ) {
  uint64_t best = occ;
  for (int s = 1; s < kSymmetries; ++s) best = std::min(best, TransformPlane(occ, s));
  return best;
}

TEST(Book, HoldsTheOpeningAndOnlyCanonicalPositions) {
  EXPECT_EQ(BookValue(Canonical(FromBoard(rules::StartBoard()).occ)), 1);
  const std::vector<BookEntry> all = AllBookEntries();
  EXPECT_EQ(all.size(), 1904380u);  // the counts of 19 to 32 pieces reachable up to symmetry
  EXPECT_LT(BookBytes(), size_t{4100} * 1024);
  for (size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1].occ, all[i].occ);
  for (size_t i = 0; i < all.size(); i += 97) {
    ASSERT_EQ(all[i].occ, Canonical(all[i].occ));
    ASSERT_GE(__builtin_popcountll(all[i].occ), kBookMinPieces);
    ASSERT_EQ(BookValue(all[i].occ), all[i].value);
    // A neighbouring key that is no position of the book reads as absent.
    if (i + 1 < all.size() && all[i].occ + 1 < all[i + 1].occ) {
      ASSERT_EQ(BookValue(all[i].occ + 1), 0);
    }
  }
  // A board no game reaches: the centre kept, a corner arm emptied.
  rules::Board b = rules::StartBoard();
  b[3][3] = rules::kZu;
  b[2][0] = b[3][0] = b[4][0] = b[3][1] = rules::kEmpty;
  EXPECT_EQ(BookValue(Canonical(FromBoard(b).occ)), 0);
}

// Above the book's last level each value is the least of its moves', and
// every move leads to a position of the book.
TEST(Book, EachValueIsTheLeastOfItsMoves) {
  int checked = 0;
  for (const BookEntry& e : AllBookEntries()) {
    if (__builtin_popcountll(e.occ) <= kBookMinPieces || e.occ % 5 != 0) continue;
    const Bits b{e.occ, 0, 0};
    BitMove moves[kMaxMoves];
    const int n = GenerateMoves(b, moves);
    int best = __builtin_popcountll(e.occ);
    for (int i = 0; i < n; ++i) {
      const int v = BookValue(Canonical(Play(b, moves[i]).occ));
      ASSERT_GT(v, 0);
      best = std::min(best, v);
    }
    ASSERT_EQ(e.value, best);
    ++checked;
  }
  EXPECT_GT(checked, 10000);
}

// On the book's last level, the search (which has no book below it) agrees.
TEST(Book, TheLastLevelAgreesWithTheSearch) {
  int checked = 0;
  for (const BookEntry& e : AllBookEntries()) {
    if (__builtin_popcountll(e.occ) != kBookMinPieces || e.occ % 40009 != 0) continue;
    const Bits b{e.occ, 0, 0};
    BitMove moves[kMaxMoves];
    const int n = GenerateMoves(b, moves);
    int best = kBookMinPieces;
    for (int i = 0; i < n; ++i)
      best = std::min(best, BestMove(Position::FromKinds(ToBoard(Play(b, moves[i]))), Mode::kNormal).outcome.piecesLeft);
    ASSERT_EQ(e.value, best) << std::hex << e.occ;
    ++checked;
  }
  EXPECT_GT(checked, 5);
}

}  // namespace
}  // namespace zorvat::solver
