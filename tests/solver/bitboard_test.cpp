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
    ASSERT_EQ(got, want) << "board " << i << "\nbits:  " << Show(got) << "\nrules: " << Show(want);
  }
}

TEST(BitboardMoves, EqualRulesOnStartBoards) {
  const rules::Board start = rules::StartBoard();
  EXPECT_EQ(BitMoves(FromBoard(start)), RulesMoves(start));
  EXPECT_EQ(BitMoves(FromBoard(start)).size(), 4u);
  // Every kind alone on a full board but one hole: only landings into it.
  for (int kind = rules::kZu; kind <= rules::kPao; ++kind)
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        if (!rules::IsHole(x, y)) continue;
        rules::Board b = start;
        b[3][3] = rules::kZu;
        b[x][y] = rules::kEmpty;
        for (int h = 0; h < kHoles; ++h) {
          rules::Board k = b;
          const rules::Cell c = HoleCell(h);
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
      ASSERT_EQ(ToBoard(Play(bits, ms[j])), want);
    }
  }
}

bool Lists(const rules::Board& b, const Triple& m) {
  const auto ms = RulesMoves(b);
  return std::find(ms.begin(), ms.end(), m) != ms.end();
}

Triple TripleOf(BitMove m) { return {HoleCell(m.from), HoleCell(m.to), HoleCell(m.victim)}; }

// The search skips the second order of two moves with disjoint footprints,
// so a footprint must hold every hole the move's legality reads: any other
// hole filled or emptied leaves the move as it is (by rules.h), and two
// disjoint moves stay legal after each other and commute.
TEST(BitboardFootprint, HolesOutsideItChangeNothing) {
  std::mt19937 rng(21);
  long pairs = 0;
  for (int i = 0; i < 1500; ++i) {
    const rules::Board b = RandomBoard(rng);
    const Bits bits = FromBoard(b);
    BitMove ms[kMaxMoves];
    const int n = GenerateMoves(bits, ms);
    for (int j = 0; j < n; ++j) {
      const uint64_t fp = Footprint(ms[j]);
      const uint64_t own = (uint64_t{1} << ms[j].from) | (uint64_t{1} << ms[j].to) | (uint64_t{1} << ms[j].victim);
      ASSERT_EQ(fp & own, own);
      for (int h = 0; h < kHoles; ++h) {
        if ((fp >> h) & 1) continue;
        rules::Board k = b;
        const rules::Cell c = HoleCell(h);
        k[c.x][c.y] = k[c.x][c.y] == rules::kEmpty ? rules::kZu : rules::kEmpty;
        ASSERT_TRUE(Lists(k, TripleOf(ms[j]))) << "board " << i << " hole " << h << " move " << Show({TripleOf(ms[j])});
      }
      for (int l = 0; l < n; ++l) {
        if (Footprint(ms[l]) & fp) continue;
        ++pairs;
        const Bits after = Play(bits, ms[j]);
        ASSERT_TRUE(Lists(ToBoard(after), TripleOf(ms[l])));
        ASSERT_EQ(Play(after, ms[l]), Play(Play(bits, ms[l]), ms[j]));
      }
    }
  }
  EXPECT_GT(pairs, 10000);
}

// Both shapes: the whole line of a long walk or a far landing, and the
// horse's four holes.
TEST(BitboardFootprint, LinesAndTheHorsesL) {
  auto hole = [](int x, int y) { return uint64_t{1} << HoleIndex(x, y); };
  auto move = [](int fx, int fy, int tx, int ty, int vx, int vy) {
    return BitMove{uint8_t(HoleIndex(fx, fy)), uint8_t(HoleIndex(tx, ty)), uint8_t(HoleIndex(vx, vy))};
  };
  EXPECT_EQ(Footprint(move(3, 0, 3, 5, 3, 4)), hole(3, 0) | hole(3, 1) | hole(3, 2) | hole(3, 3) | hole(3, 4) | hole(3, 5));
  EXPECT_EQ(Footprint(move(0, 3, 2, 3, 1, 3)), hole(0, 3) | hole(1, 3) | hole(2, 3));
  EXPECT_EQ(Footprint(move(3, 3, 4, 5, 4, 4)), hole(3, 3) | hole(3, 4) | hole(4, 4) | hole(4, 5));
  EXPECT_EQ(Footprint(move(3, 3, 1, 2, 2, 2)), hole(3, 3) | hole(2, 3) | hole(2, 2) | hole(1, 2));
}

TEST(BitboardSymmetry, EveryImageHasTheImagesOfTheMoves) {
  std::mt19937 rng(33);
  for (int i = 0; i < 3000; ++i) {
    const rules::Board b = RandomBoard(rng);
    const Bits bits = FromBoard(b);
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
      std::sort(mapped.begin(), mapped.end());
      std::sort(moves.begin(), moves.end());
      ASSERT_EQ(moves, mapped) << "symmetry " << s << " board " << i;
    }
  }
}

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
