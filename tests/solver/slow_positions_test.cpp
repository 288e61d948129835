// The slowest positions the benchmark met (bench/hints), the three of the
// bug report among them, with the results the whole-game enumeration gives
// (normal mode) or the line the hints follow proves (chess mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/board/rules.h"
#include "game/solver/adviser.h"
#include "game/solver/bitboard.h"
#include "game/solver/bounds.h"

namespace zorvat::solver {
namespace {

struct Slow {
  Mode mode;
  const char* board;
  int left;
  Verdict verdict;
};

const std::vector<Slow> kSlow = {
    // From the report: four moves in, one piece still reachable; and two.
    // These two and the next two gave up at 30 s before the book.
    {Mode::kNormal, "--ooo--/--.oo--/ooo..oo/oo.o..o/ooooooo/--ooo--/--ooo--", 1, Verdict::kMove},
    {Mode::kNormal, "--ooo--/--ooo--/ooooooo/oo..o.o/o...ooo/--ooo--/--ooo--", 2, Verdict::kNoMoveHelps},
    {Mode::kNormal, "--ooo--/--ooo--/oo..ooo/oooo..o/ooooooo/--oo.--/--ooo--", 1, Verdict::kMove},
    {Mode::kNormal, "--ooo--/--ooo--/ooo.ooo/oo..ooo/oo.oooo/--..o--/--ooo--", 2, Verdict::kNoMoveHelps},
    // The slowest below a book from 20 pieces: 19 pieces, so the book holds them now.
    {Mode::kNormal, "--o.o--/--o..--/..ooo.o/ooo.o.o/ooo..../--..o--/--ooo--", 3, Verdict::kMove},
    {Mode::kNormal, "--oo.--/--o..--/oo.oo.o/o..oo.o/oo...oo/--o..--/--oo.--", 2, Verdict::kMove},
    // Gave up at 30 s before the book reached them.
    {Mode::kNormal, "--o.o--/--..o--/oo.oo../ooo..oo/o.ooooo/--o.o--/--.oo--", 1, Verdict::kMove},
    {Mode::kNormal, "--ooo--/--o.o--/oo.o.oo/ooo..../oo..ooo/--..o--/--.oo--", 2, Verdict::kNoMoveHelps},
    // The slowest with the book from 19 pieces: its last level, whose moves
    // are searched, and just below it.
    {Mode::kNormal, "--.o.--/--.oo--/o.oo.o./ooooo../ooo.o.o/--...--/--.oo--", 1, Verdict::kMove},
    {Mode::kNormal, "--o.o--/--o..--/.o..o.o/ooo.o.o/ooo..../--..o--/--ooo--", 3, Verdict::kMove},
    // From the report: the promoted pieces all taken; the class settles it.
    {Mode::kChess, "--ooo--/--ooo--/ooooooo/ooooo../..o.ooo/--..o--/--ooo--", 2, Verdict::kNoMoveHelps},
    // A chess position that gave up at 30 s before the moves were ordered.
    // The others of bench/hints/slow_positions.txt take seconds, some more
    // than the game waits.
    {Mode::kChess, "--oJo--/--o.o--/ooooPoo/ooo.ooo/oooo..o/--Moo--/--ooo--", 1, Verdict::kMove},
};

// The hints from `h` on, each legal and naming the same number, end with
// that many pieces on the board.
void ExpectTheHintsReach(Position p, Hint h, Mode mode, int threads) {
  const int left = h.outcome.piecesLeft;
  for (; h.verdict != Verdict::kNoMoveLeft; h = BestMove(p, mode, nullptr, threads)) {
    ASSERT_NE(h.verdict, Verdict::kCancelled);
    ASSERT_EQ(h.outcome.piecesLeft, left);
    const auto legal = LegalMoves(p);
    ASSERT_NE(std::find(legal.begin(), legal.end(), h.move), legal.end());
    p = Apply(p, h.move, mode);
  }
  EXPECT_EQ(p.Count(), left);
}

// Each is answered, and the hints followed from there end with the pieces
// the first one named: a line that reaches the number (exact for one piece;
// the floor of two in the chess position is the class argument's).
TEST(SlowPositions, AnsweredAndTheHintsReachWhatTheyName) {
  for (const Slow& s : kSlow) {
    SCOPED_TRACE(s.board);
    const Position p = Position::FromDiagram(s.board);
    const Hint h = BestMove(p, s.mode);
    ASSERT_EQ(h.verdict, s.verdict);
    ASSERT_EQ(h.outcome.piecesLeft, s.left);
    ExpectTheHintsReach(p, h, s.mode, 1);
  }
  // The chess mode's soldiers alone: the floor of two is the class's.
  EXPECT_TRUE(OnePieceImpossible(FromBoard(Position::FromDiagram("--ooo--/--ooo--/ooooooo/ooooo../..o.ooo/--..o--/--ooo--").Kinds()).occ));
}

// Boards that take the adviser more than one searcher's first try: four
// searchers on the one table give the value, and following their hints
// reaches it.
TEST(SlowPositions, FourSearchersAnswerAndTheirHintsReachIt) {
  const std::vector<Slow> boards = {
      {Mode::kChess, "--o.o--/--o.J--/oo..o.o/ooo.o.o/oo.oooo/--.oo--/--ooo--", 2, Verdict::kNoMoveHelps},
      {Mode::kChess, "--ooo--/--ooo--/ooooooo/M..oo.o/ooo..oo/--J..--/--ooo--", 1, Verdict::kMove},
  };
  for (const Slow& s : boards) {
    SCOPED_TRACE(s.board);
    const Position p = Position::FromDiagram(s.board);
    const Hint h = BestMove(p, s.mode, nullptr, 4);
    ASSERT_EQ(h.verdict, s.verdict);
    ASSERT_EQ(h.outcome.piecesLeft, s.left);
    EXPECT_GT(h.positions, 1 << 14);  // beyond the first searcher's try alone
    ExpectTheHintsReach(p, h, s.mode, 4);
  }
}

}  // namespace
}  // namespace zorvat::solver
