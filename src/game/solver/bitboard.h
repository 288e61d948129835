#pragma once
// The board as three 33-bit planes over the holes, and the moves of every
// kind over it. Kept to exactly what rules.h allows (a test compares the two
// on random boards); the solver needs it only because it is much faster.
#include <cstdint>

#include "game/board/rules.h"

namespace zorvat::solver {

constexpr int kHoles = 33;

// Hole index of cell (x, y), in the order x from 0 to 6, then y from 0 to 6,
// so a scan over hole indices is the board's own scan order; -1 off the board.
int HoleIndex(int x, int y);
rules::Cell HoleCell(int hole);

// Occupancy, and the kind in two bits per hole: 00 soldier, 01 chariot,
// 10 horse, 11 cannon (the kinds' own numbers).
struct Bits {
  uint64_t occ = 0, lo = 0, hi = 0;
  int KindAt(int hole) const {
    return static_cast<int>(((lo >> hole) & 1) | (((hi >> hole) & 1) << 1));
  }
  bool Has(int hole) const { return (occ >> hole) & 1; }
  friend bool operator==(const Bits&, const Bits&) = default;
};

Bits FromBoard(const rules::Board& b);
rules::Board ToBoard(const Bits& b);

struct BitMove {
  uint8_t from, to, victim;
};

// Upper bound on the moves of one position: 33 pieces, at most 12 landings
// each (a horse's eight L-moves and four jumps).
constexpr int kMaxMoves = kHoles * 12;

// Every move of every piece, pieces in scan order and each piece's landings
// in the order its press lists them. Returns the count written to `out`.
int GenerateMoves(const Bits& b, BitMove* out);

// The mover lands, the victim leaves.
Bits Play(const Bits& b, BitMove m);

// The eight symmetries of the cross. Every kind's moves are mapped onto
// moves by each of them: the soldier's and the cannon's four directions, the
// chariot's walk (its bounds sit one hole in from either edge) and the
// horse's eight L-moves with their legs.
constexpr int kSymmetries = 8;
rules::Cell MapCell(rules::Cell c, int sym);
Bits Transform(const Bits& b, int sym);
uint64_t TransformPlane(uint64_t plane, int sym);
// All eight images at once (image 0 is the plane itself), for the hot loops.
void TransformPlaneAll(uint64_t plane, uint64_t (&out)[kSymmetries]);
int MapHole(int hole, int sym);

}  // namespace zorvat::solver
