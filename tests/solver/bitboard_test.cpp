/*
 * Holds the bit-packed board against the plain array rules: move generation, playing a move, and
 * the board's symmetries. Random boards from fixed seeds, so a failure repeats, are turned into
 * bits with FromBoard, while rules.h works on the same board as an array. Moves from both sides
 * are brought to one form, triples of board cells, and compared.
 */
#include "game/solver/bitboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "game/board/rules.h"

namespace zorvat::solver {
namespace {

struct Triple {
  rules::Cell from, to, victim;
  friend bool operator==(const Triple&, const Triple&) = default;
  // Compares all six coordinates, so only identical triples tie and sorting two equal sets of
  // moves gives equal lists.
  friend bool operator<(const Triple& a, const Triple& b) {
    return std::tie(a.from.x, a.from.y, a.to.x, a.to.y, a.victim.x, a.victim.y) <
           std::tie(b.from.x, b.from.y, b.to.x, b.to.y, b.victim.x, b.victim.y);
  }
};

std::string Show(const std::vector<Triple>& ms) {
  std::string s;
  for (const Triple& m : ms)
    s += "(" + std::to_string(m.from.x) + "," + std::to_string(m.from.y) + ">" + std::to_string(m.to.x) + "," +
         std::to_string(m.to.y) + " x" + std::to_string(m.victim.x) + "," + std::to_string(m.victim.y) + ") ";
  return s;
}

// What pressing every piece in scan order lists, straight from rules.h.
std::vector<Triple> RulesMoves(const rules::Board& b) {
  std::vector<Triple> out;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (rules::IsHole(x, y) && b[x][y] != rules::kEmpty)
        for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) out.push_back({{x, y}, l.to, l.victim});
  return out;
}

// GenerateMoves writes into a caller's array of kMaxMoves and returns how many entries it filled;
// the rest stay uninitialized and must not be read.
std::vector<Triple> BitMoves(const Bits& b) {
  BitMove ms[kMaxMoves];
  const int n = GenerateMoves(b, ms);
  std::vector<Triple> out;
  for (int i = 0; i < n; ++i) out.push_back({HoleCell(ms[i].from), HoleCell(ms[i].to), HoleCell(ms[i].victim)});
  return out;
}

// Boards from sparse to crowded, soldiers mostly, every kind present often,
// so walks, legs and screens meet pieces at every distance.
rules::Board RandomBoard(std::mt19937& rng) {
  rules::Board b = rules::EmptyBoard();
  // Both shares are drawn once per board, so boards differ in density and not just in layout. With
  // fill 50 and promoted 20, a hole holds a soldier 40% of the time, another kind 10%, and is
  // empty otherwise.
  const int fill = std::uniform_int_distribution<int>(5, 95)(rng);
  const int promoted = std::uniform_int_distribution<int>(0, 60)(rng);
  std::uniform_int_distribution<int> pct(0, 99), kind(rules::kJu, rules::kPao);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (rules::IsHole(x, y) && pct(rng) < fill) b[x][y] = pct(rng) < promoted ? kind(rng) : rules::kZu;
  return b;
}

TEST(BitboardMoves, EqualRulesInOrderOnRandomBoards) {
  std::mt19937 rng(14);
  for (int i = 0; i < 20000; ++i) {
    const rules::Board b = RandomBoard(rng);
    const auto want = RulesMoves(b);
    const auto got = BitMoves(FromBoard(b));
    // Compared unsorted, so the generator must also list moves in the scan order of the rules, x
    // first and then y.
    ASSERT_EQ(got, want) << "board " << i << "\nbits:  " << Show(got) << "\nrules: " << Show(want);
  }
}

TEST(BitboardMoves, EqualRulesOnStartBoards) {
  const rules::Board start = rules::StartBoard();
  EXPECT_EQ(BitMoves(FromBoard(start)), RulesMoves(start));
  // Only the centre (3,3) is empty, so the four moves are the jumps into it from two cells away,
  // such as (3,1) over (3,2).
  EXPECT_EQ(BitMoves(FromBoard(start)).size(), 4u);
  // Every kind alone on a full board but one hole: only landings into it.
  for (int kind = rules::kZu; kind <= rules::kPao; ++kind)
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        if (!rules::IsHole(x, y)) continue;
        rules::Board b = start;
        // The centre is filled before (x, y) is emptied. The other way round, the round where (x,
        // y) is the centre would have no hole left.
        b[3][3] = rules::kZu;
        b[x][y] = rules::kEmpty;
        for (int h = 0; h < kHoles; ++h) {
          rules::Board k = b;
          const rules::Cell c = HoleCell(h);
          // Putting the piece into the one empty hole would fill the only place to land.
          if (k[c.x][c.y] == rules::kEmpty) continue;
          k[c.x][c.y] = kind;
          ASSERT_EQ(BitMoves(FromBoard(k)), RulesMoves(k)) << "kind " << kind << " at " << c.x << "," << c.y;
        }
      }
}

TEST(BitboardMoves, PlayMovesTheMoverAndRemovesTheVictim) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const rules::Board b = RandomBoard(rng);
    const Bits bits = FromBoard(b);
    BitMove ms[kMaxMoves];
    const int n = GenerateMoves(bits, ms);
    for (int j = 0; j < n; ++j) {
      rules::Board want = b;
      const rules::Cell f = HoleCell(ms[j].from), t = HoleCell(ms[j].to), v = HoleCell(ms[j].victim);
      want[t.x][t.y] = want[f.x][f.y];
      want[f.x][f.y] = rules::kEmpty;
      want[v.x][v.y] = rules::kEmpty;
      // Each move is played from the same bits, so Play must hand back a new position and leave
      // its argument alone.
      ASSERT_EQ(ToBoard(Play(bits, ms[j])), want);
    }
  }
}

TEST(BitboardSymmetry, EveryImageHasTheImagesOfTheMoves) {
  std::mt19937 rng(33);
  for (int i = 0; i < 3000; ++i) {
    const rules::Board b = RandomBoard(rng);
    const Bits bits = FromBoard(b);
    // The round trip is checked first, as the comparisons below rest on FromBoard.
    ASSERT_EQ(ToBoard(bits), b);
    for (int s = 0; s < kSymmetries; ++s) {
      rules::Board image = rules::EmptyBoard();
      for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y)
          if (rules::IsHole(x, y)) {
            const rules::Cell c = MapCell({x, y}, s);
            image[c.x][c.y] = b[x][y];
          }
      ASSERT_EQ(Transform(bits, s), FromBoard(image)) << "symmetry " << s;
      std::vector<Triple> mapped;
      for (const Triple& m : RulesMoves(b)) mapped.push_back({MapCell(m.from, s), MapCell(m.to, s), MapCell(m.victim, s)});
      std::vector<Triple> moves = RulesMoves(image);
      // A symmetry changes the scan order: swapping x and y puts the image of (3,0) before that of
      // (0,3). The moves are therefore compared as sorted lists.
      std::sort(mapped.begin(), mapped.end());
      std::sort(moves.begin(), moves.end());
      ASSERT_EQ(moves, mapped) << "symmetry " << s << " board " << i;
    }
  }
}

// The cell (2,0) lies on no mirror line of the board: neither coordinate is 3, they differ, and
// their sum is not 6. Its eight images are therefore distinct, whereas (3,0) would have just four.
// Two symmetries that did the same thing would show up as a repeated cell.
TEST(BitboardSymmetry, EightDistinctImagesOfAnAsymmetricCell) {
  std::vector<rules::Cell> seen;
  for (int s = 0; s < kSymmetries; ++s) {
    const rules::Cell c = MapCell({2, 0}, s);
    EXPECT_TRUE(rules::IsHole(c.x, c.y));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0) << c.x << "," << c.y;
    seen.push_back(c);
  }
}

}  // namespace
}  // namespace zorvat::solver
