/*
 * Exercises the board rules on hand-made and random boards, without a scene or any input. The
 * landing tests go forward: from a board, a hole and a kind to an ordered list of landings, each
 * paired with the piece it takes. The victim tests go backward, from the start and end of a move
 * to the captured hole, and the random-board test checks that the two directions agree. The
 * remaining tables cover the shape of the board, scores, levels and the rounding of dropped
 * tokens. Boards are indexed x first, then y, from 0 to 6.
 */
#include "game/board/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zorvat::rules {
namespace {

struct Piece {
  int x, y, kind;
};

// Does not check for holes, so a test can put a piece on a cut corner. Coordinates must lie within
// 0 to 6, and a later piece on the same cell replaces an earlier one.
Board BoardWith(const std::vector<Piece>& pieces) {
  Board b = EmptyBoard();
  for (const Piece& p : pieces) b[p.x][p.y] = p.kind;
  return b;
}

// Spells out landings for failure messages, with a word for the empty list so that it stays
// visible.
std::string Show(const std::vector<Landing>& ls) {
  std::string s;
  for (const Landing& l : ls)
    s += "(" + std::to_string(l.to.x) + "," + std::to_string(l.to.y) + " kills " +
         std::to_string(l.victim.x) + "," + std::to_string(l.victim.y) + ") ";
  return s.empty() ? "none" : s;
}

TEST(Holes, CrossShapeWithCentre) {
  struct Case {
    int x, y;
    // The two differ only at the centre, which is a hole but starts empty.
    bool hole, starting;
  } cases[] = {
      {0, 0, false, false}, {1, 1, false, false}, {0, 1, false, false}, {5, 6, false, false},
      {6, 6, false, false}, {5, 5, false, false}, {0, 2, true, true},   {6, 4, true, true},
      {3, 0, true, true},   {4, 6, true, true},   {3, 3, true, false},  {-1, 3, false, false},
      {7, 3, false, false}, {3, -1, false, false}, {3, 7, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHole(c.x, c.y), c.hole) << c.x << "," << c.y;
    EXPECT_EQ(IsStartingHole(c.x, c.y), c.starting) << c.x << "," << c.y;
  }
  // The scan runs past the board on each side, so cells outside must count as no hole too. Inside,
  // 49 cells less four corners of 2 by 2 leave 33.
  int holes = 0;
  for (int x = -2; x < 9; ++x)
    for (int y = -2; y < 9; ++y) holes += IsHole(x, y);
  EXPECT_EQ(holes, 33);
}

TEST(Holes, StartBoardHas32SoldiersAndEmptyCentre) {
  const Board b = StartBoard();
  int soldiers = 0;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (b[x][y] == kZu) {
        ++soldiers;
        EXPECT_TRUE(IsStartingHole(x, y)) << x << "," << y;
      } else {
        // Covers the cut corners as well as the centre: 49 cells less 32 soldiers leave 17 that
        // must be empty.
        EXPECT_EQ(b[x][y], kEmpty);
      }
    }
  EXPECT_EQ(soldiers, 32);
  EXPECT_EQ(b[3][3], kEmpty);
}

struct LandingCase {
  const char* name;
  int kind;
  Cell from;
  // Leaves out the moving piece, which the runner places on from.
  std::vector<Piece> others;
  std::vector<Landing> expected;  // in marker order
};

void RunLandingTable(const std::vector<LandingCase>& cases) {
  for (const LandingCase& c : cases) {
    Board b = BoardWith(c.others);
    b[c.from.x][c.from.y] = c.kind;
    const auto got = LandingsFor(b, c.from, c.kind);
    // The vectors are compared element by element, so a right landing in the wrong order or with
    // the wrong victim fails as well.
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Show(got) << ", want " << Show(c.expected);
  }
}

// A soldier jumps a piece right next to it and lands directly behind, if that is an empty hole:
// from (3,1) over (3,2) to (3,3).
TEST(Landings, Soldier) {
  RunLandingTable({
      {"one jump into the centre", kZu, {3, 1}, {{3, 2, kZu}}, {{{3, 3}, {3, 2}}}},
      {"nothing behind the top edge", kZu, {3, 5}, {{3, 6, kZu}}, {}},
      {"any kind may be jumped", kZu, {3, 1}, {{3, 2, kPao}}, {{{3, 3}, {3, 2}}}},
      {"occupied landing", kZu, {3, 1}, {{3, 2, kZu}, {3, 3, kZu}}, {}},
      {"empty neighbour", kZu, {3, 1}, {{3, 3, kZu}}, {}},
      {"cut corner never counts, even if the board says so",
       kZu,
       {2, 1},
       {{1, 1, kZu}, {2, 2, kZu}, {3, 1, kZu}},
       {{{2, 3}, {2, 2}}, {{4, 1}, {3, 1}}}},
      {"order +y, -y, +x, -x",
       kZu,
       {3, 3},
       {{3, 4, kZu}, {3, 2, kZu}, {4, 3, kZu}, {2, 3, kZu}},
       {{{3, 5}, {3, 4}}, {{3, 1}, {3, 2}}, {{5, 3}, {4, 3}}, {{1, 3}, {2, 3}}}},
  });
}

// A chariot slides over empty cells to the first piece in a direction and lands on the hole right
// behind it. From (3,0) it passes (3,1) and (3,2), meets (3,3) and lands on (3,4). A second piece
// directly behind the first blocks the capture, and a piece on the edge has no hole behind it.
TEST(Landings, Chariot) {
  RunLandingTable({
      {"charges over empty holes", kJu, {3, 0}, {{3, 3, kZu}}, {{{3, 4}, {3, 3}}}},
      {"adjacent piece: lands two away", kJu, {3, 3}, {{3, 4, kZu}}, {{{3, 5}, {3, 4}}}},
      {"two in a row block", kJu, {3, 3}, {{3, 4, kZu}, {3, 5, kZu}}, {}},
      {"lands on 5 over 4", kJu, {2, 3}, {{4, 3, kZu}}, {{{5, 3}, {4, 3}}}},
      {"a piece on 6 is never met", kJu, {2, 3}, {{6, 3, kZu}}, {}},
      {"a piece on 0 is never met", kJu, {3, 3}, {{3, 0, kZu}}, {}},
      {"hole behind is a cut corner", kJu, {2, 0}, {{4, 0, kZu}}, {}},
      {"walks through a cut corner cell", kJu, {4, 0}, {{5, 0, kZu}}, {}},
      {"stands on the edge", kJu, {3, 6}, {{3, 5, kZu}}, {{{3, 4}, {3, 5}}}},
      {"order +y, -y, +x, -x",
       kJu,
       {3, 3},
       {{3, 5, kMa}, {3, 1, kZu}, {5, 3, kZu}, {1, 3, kPao}},
       {{{3, 6}, {3, 5}}, {{3, 0}, {3, 1}}, {{6, 3}, {5, 3}}, {{0, 3}, {1, 3}}}},
  });
}

// A horse takes a diagonal neighbour and lands one step beyond it, if the straight neighbour on
// the way, the leg, is an empty hole. From (3,3) over (4,4), landing (4,5) needs leg (3,4) free
// and landing (5,4) needs leg (4,3). From (1,2) over (2,1), landing (2,0) fails because its leg
// (1,1) is a cut corner, while (3,1) works through (2,2). Straight jumps like a soldier's are
// listed after these.
TEST(Landings, Horse) {
  RunLandingTable({
      {"L-moves in table order", kMa, {3, 3}, {{4, 4, kZu}}, {{{4, 5}, {4, 4}}, {{5, 4}, {4, 4}}}},
      {"blocked leg drops its pair, jump comes after",
       kMa,
       {3, 3},
       {{4, 4, kZu}, {3, 4, kZu}},
       {{{5, 4}, {4, 4}}, {{3, 5}, {3, 4}}}},
      {"cut-corner leg blocks like a piece",
       kMa,
       {1, 2},
       {{2, 1, kZu}, {2, 2, kZu}},
       {{{3, 2}, {2, 2}}}},
      {"cut-corner leg even with a free path beside it", kMa, {1, 2}, {{2, 1, kZu}}, {{{3, 1}, {2, 1}}}},
      {"no kill, no L-step", kMa, {3, 3}, {}, {}},
      {"occupied L landing", kMa, {3, 3}, {{4, 4, kZu}, {4, 5, kZu}, {5, 4, kZu}}, {}},
      {"edge of the board", kMa, {0, 3}, {{1, 4, kJu}}, {{{2, 4}, {1, 4}}}},
      {"all eight around the centre",
       kMa,
       {3, 3},
       {{4, 4, kZu}, {2, 4, kZu}, {4, 2, kZu}, {2, 2, kZu}},
       {{{4, 5}, {4, 4}},
        {{2, 5}, {2, 4}},
        {{4, 1}, {4, 2}},
        {{2, 1}, {2, 2}},
        {{5, 4}, {4, 4}},
        {{5, 2}, {4, 2}},
        {{1, 4}, {2, 4}},
        {{1, 2}, {2, 2}}}},
  });
  // MaLandings alone has no straight jumps.
  const Board b = BoardWith({{3, 3, kMa}, {3, 4, kZu}});
  EXPECT_TRUE(MaLandings(b, {3, 3}).empty());
  EXPECT_EQ(LandingsFor(b, {3, 3}, kMa), (std::vector<Landing>{{{3, 5}, {3, 4}}}));
}

// A cannon needs a piece right next to it, and may stop on any empty hole behind it until the next
// piece, a cut corner or the edge. From (3,0) over (3,1) with another piece on (3,5), it can land
// on (3,2), (3,3) or (3,4), each time taking (3,1).
TEST(Landings, Cannon) {
  RunLandingTable({
      {"run up to the next piece",
       kPao,
       {3, 0},
       {{3, 1, kZu}, {3, 5, kZu}},
       {{{3, 2}, {3, 1}}, {{3, 3}, {3, 1}}, {{3, 4}, {3, 1}}}},
      {"empty neighbour gives nothing", kPao, {3, 0}, {{3, 2, kZu}}, {}},
      {"last hole of the row", kPao, {2, 3}, {{1, 3, kZu}}, {{{0, 3}, {1, 3}}}},
      {"nothing behind the edge", kPao, {3, 5}, {{3, 6, kZu}}, {}},
      {"run to the edge",
       kPao,
       {3, 0},
       {{3, 1, kMa}},
       {{{3, 2}, {3, 1}}, {{3, 3}, {3, 1}}, {{3, 4}, {3, 1}}, {{3, 5}, {3, 1}}, {{3, 6}, {3, 1}}}},
      {"run stops at a cut corner", kPao, {2, 1}, {{3, 1, kZu}}, {{{4, 1}, {3, 1}}}},
      {"order +y, -y, +x, -x",
       kPao,
       {3, 3},
       {{3, 4, kZu}, {3, 2, kZu}, {4, 3, kZu}, {2, 3, kZu}},
       {{{3, 5}, {3, 4}},
        {{3, 6}, {3, 4}},
        {{3, 1}, {3, 2}},
        {{3, 0}, {3, 2}},
        {{5, 3}, {4, 3}},
        {{6, 3}, {4, 3}},
        {{1, 3}, {2, 3}},
        {{0, 3}, {2, 3}}}},
  });
}

// A soldier on (3,1) of the start board could jump (3,2) into the centre, so the empty result
// comes from the kind passed in and not from a blocked position.
TEST(Landings, UnknownKindHasNone) {
  const Board b = StartBoard();
  EXPECT_TRUE(LandingsFor(b, {3, 1}, 7).empty());
  EXPECT_TRUE(LandingsFor(b, {3, 1}, kEmpty).empty());
}

// The same move means different victims by kind. From (3,0) to (3,4) the chariot takes the last
// cell before its landing, (3,3), and the cannon the first cell after its start, (3,1). A horse's
// L-move from (3,3) to (5,2) takes (4,2): half of the long step and the whole of the short one.
TEST(Victims, PerKindFromTheRelease) {
  struct Case {
    const char* name;
    Cell (*fn)(Cell, Cell);
    Cell from, to, victim;
  } cases[] = {
      {"zu up", ZuVictim, {3, 1}, {3, 3}, {3, 2}},
      {"zu left", ZuVictim, {4, 3}, {2, 3}, {3, 3}},
      {"ju far up", JuVictim, {3, 0}, {3, 4}, {3, 3}},
      {"ju far down", JuVictim, {3, 6}, {3, 1}, {3, 2}},
      {"ju right", JuVictim, {2, 3}, {5, 3}, {4, 3}},
      {"ju left", JuVictim, {6, 3}, {0, 3}, {1, 3}},
      {"ma L up-right", MaVictim, {3, 3}, {4, 5}, {4, 4}},
      {"ma L down-left", MaVictim, {3, 3}, {2, 1}, {2, 2}},
      {"ma L right-down", MaVictim, {3, 3}, {5, 2}, {4, 2}},
      {"ma L left-up", MaVictim, {3, 3}, {1, 4}, {2, 4}},
      {"ma straight jump", MaVictim, {3, 1}, {3, 3}, {3, 2}},
      {"ma straight left", MaVictim, {4, 3}, {2, 3}, {3, 3}},
      {"pao far up", PaoVictim, {3, 0}, {3, 4}, {3, 1}},
      {"pao far left", PaoVictim, {6, 3}, {0, 3}, {5, 3}},
      {"pao down", PaoVictim, {3, 5}, {3, 0}, {3, 4}},
      {"pao right", PaoVictim, {0, 2}, {6, 2}, {1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.from, c.to), c.victim) << c.name;
}

// The release only knows where the piece landed; it must find the piece the
// analysis had in mind for every landing the analysis can produce.
TEST(Victims, AgreeWithAnalysisOnRandomBoards) {
  std::mt19937 gen(20240611);
  std::uniform_int_distribution<int> kindOrEmpty(-2, 3);  // about a third empty
  auto victimFor = [](int kind, Cell f, Cell t, bool lMove) {
    switch (kind) {
      case kJu: return JuVictim(f, t);
      case kMa: return MaVictim(f, t);
      case kPao: return PaoVictim(f, t);
      default: return lMove ? MaVictim(f, t) : ZuVictim(f, t);
    }
  };
  int checked = 0;
  for (int round = 0; round < 400; ++round) {
    Board b = EmptyBoard();
    // Draws below kEmpty are raised to it, so a hole gets either kEmpty or a kind. Cut corners
    // keep what EmptyBoard gave them.
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (IsHole(x, y)) b[x][y] = std::max(kEmpty, kindOrEmpty(gen));
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        if (b[x][y] == kEmpty) continue;
        const int kind = b[x][y];
        for (const Landing& l : LandingsFor(b, {x, y}, kind)) {
          ++checked;
          EXPECT_TRUE(IsHole(l.to.x, l.to.y));
          EXPECT_EQ(b[l.to.x][l.to.y], kEmpty);
          // Stops the test here, because the victim's coordinates index the board on the next
          // line.
          ASSERT_TRUE(IsHole(l.victim.x, l.victim.y));
          EXPECT_NE(b[l.victim.x][l.victim.y], kEmpty);
          // The victim function sees only the two ends of the move, so it has to recover the
          // captured hole without the board.
          EXPECT_EQ(victimFor(kind, {x, y}, l.to, false), l.victim)
              << "kind " << kind << " from " << x << "," << y << " to " << l.to.x << "," << l.to.y;
        }
      }
  }
  // Without this floor the test would pass even if the analysis returned no landings, since the
  // checks above would not run. It is a lower bound because the numbers a standard distribution
  // draws can differ between libraries.
  EXPECT_GT(checked, 5000);
}

// A soldier is worth 1 and a promoted piece 3, and a promoted killer adds its level: a level 5
// cannon taking a cannon scores 3 + 5 = 8. A level 3 soldier taking a horse still scores 3.
TEST(Scores, VictimValuePlusPromotedLevel) {
  struct Case {
    int killer, level, victim, score;
  } cases[] = {
      {kZu, 1, kZu, 1}, {kZu, 1, kJu, 3}, {kZu, 3, kMa, 3},  // a soldier's level adds nothing
      {kJu, 1, kZu, 2}, {kJu, 3, kZu, 4}, {kJu, 3, kMa, 6},
      {kMa, 2, kZu, 3}, {kPao, 4, kJu, 7}, {kPao, 5, kPao, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KillScore(c.killer, c.level, c.victim), c.score)
        << c.killer << " L" << c.level << " kills " << c.victim;
  EXPECT_EQ(VictimValue(kZu), 1);
  for (int k : {kJu, kMa, kPao}) EXPECT_EQ(VictimValue(k), 3);
}

// Counts on both sides of each threshold: 29 kills give level 3 and 30 give level 4. Level 5 is
// the cap, so 400 kills stay there.
TEST(Levels, ByKillCount) {
  const std::pair<int, int> cases[] = {{0, 1},  {9, 1},  {10, 2}, {19, 2}, {20, 3}, {29, 3},
                                       {30, 4}, {39, 4}, {40, 5}, {41, 5}, {400, 5}};
  for (auto [kills, level] : cases) EXPECT_EQ(LevelForKills(kills), level) << kills;
}

// The coordinate is rounded first and the board's offset of 3 added after; the order matters
// because adding 3 turns even halves into odd ones. 1.5 rounds to 2 and gives column 5, while
// adding first would round 4.5 to 4. Results are not clamped: -3.5 gives -1 and 3.5 gives 7, so a
// caller must check for a hole before indexing a board.
TEST(TokenDrop, RoundsHalfToEven) {
  struct Case {
    double x, y;
    Cell cell;
  } cases[] = {
      {1.5, 0, {5, 3}},   {2.5, 0, {5, 3}},    {-0.5, 0, {3, 3}},  {0.5, 0, {3, 3}},
      {-1.5, 0, {1, 3}},  {-2.5, 0, {1, 3}},   {0.49, 0, {3, 3}},  {0.51, 0, {4, 3}},
      {-2.6, 1.5, {0, 5}}, {0, -3.5, {3, -1}}, {-3, 4.3, {0, 7}},  {3.5, 3.5, {7, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(TokenDropCell(c.x, c.y), c.cell) << c.x << "," << c.y;
  // The token's position is a float; its widened value must round the same.
  EXPECT_EQ(TokenDropCell(static_cast<double>(1.5f), static_cast<double>(-0.5f)), (Cell{5, 3}));
}

TEST(TokenDrop, AbsurdPositionsFallOffTheBoard) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN, the infinities and 1e12 do not fit an int, and converting them directly is undefined in
  // C++. The test accepts any cell that is not a hole, without fixing which one.
  for (double v : {nan, inf, -inf, 1e12, -1e12}) {
    const Cell c = TokenDropCell(v, v);
    EXPECT_FALSE(IsHole(c.x, c.y)) << v;
  }
}

}  // namespace
}  // namespace zorvat::rules
