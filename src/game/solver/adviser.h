#pragma once
// The adviser's solver: from a position, the move on the way to the best
// result the rules allow. A pure function of its arguments, so the game can
// run it on a worker thread and drop the answer if the board has moved on.
#include <array>
#include <string_view>
#include <atomic>
#include <vector>

#include "game/board/rules.h"

namespace zorvat::solver {

enum class Mode { kNormal = 1, kChess = 2, kEndless = 3 };

struct Piece {
  int kind = rules::kEmpty;
  int level = 1;  // 1-5
  int kills = 0;  // counted in the endless mode only
  friend bool operator==(const Piece&, const Piece&) = default;
};

struct Position {
  std::array<std::array<Piece, 7>, 7> cells{};  // [x][y]

  static Position FromKinds(const rules::Board& kinds);  // level 1, no kills
  // A diagram's rows from y = 6 down to y = 0, split by '/': '-' off the
  // board, '.' empty, 'o' a soldier, 'J' 'M' 'P' a chariot, horse, cannon;
  // level 1, no kills. Cells past the board are ignored.
  static Position FromDiagram(std::string_view rows);
  rules::Board Kinds() const;
  int Count() const;
  friend bool operator==(const Position&, const Position&) = default;
};

// Set from any thread; the search notices within a few thousand positions.
using CancelFlag = std::atomic<bool>;

struct Move {
  rules::Cell from, to, victim;
  friend bool operator==(Move, Move) = default;
};

enum class Verdict {
  kMove,         // play `move`
  kNoMoveHelps,  // modes 1 and 2: every move ends with the same number of
                 // pieces, more than one; `move` is one of them
  kNoMoveLeft,   // nothing can move
  kCancelled,    // the flag was set before the answer was known
};

// What the best line leads to.
struct Outcome {
  int piecesLeft = 0;  // modes 1 and 2: fewest pieces at the end
  // Endless mode: kills and score of the best line before the next refill
  // or the look-ahead, whichever comes first; averaged over the three kinds
  // where a soldier's third kill promotes it at random.
  double kills = 0;
  double score = 0;
  int lookahead = 0;  // endless mode: how many kills the search looked ahead
};

struct Hint {
  Verdict verdict = Verdict::kNoMoveLeft;
  Move move{};
  Outcome outcome;
  long positions = 0;  // positions searched, for the benchmarks
};

// Kills the endless search looks ahead at most; the refill usually comes
// sooner (it leaves 8 to 10 pieces, so 1 to 3 kills away).
constexpr int kEndlessLookahead = 6;

// Ties go to the first move in the board's scan order and each piece's own
// landing order, unless proving an earlier one would cost far more than the
// one found (modes 1 and 2: the moves are raced, see adviser.cpp).
// Modes 1 and 2 may share the work among `threads` searchers: the value is
// the same, and the move one of those that keep it.
Hint BestMove(const Position& p, Mode mode, const CancelFlag* cancel = nullptr, int threads = 1);

// Every legal move, in the same order; levels and kill counts change none.
std::vector<Move> LegalMoves(const Position& p);

// The position after `m`: the mover lands, the victim leaves. In the endless
// mode the mover counts the kill and takes its level; a soldier reaching its
// third kill becomes `promoteTo` (the game draws it), level 1, no kills.
Position Apply(const Position& p, Move m, Mode mode, int promoteTo = rules::kJu);

}  // namespace zorvat::solver
