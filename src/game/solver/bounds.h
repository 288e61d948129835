#pragma once
// Proofs that a board of soldiers alone can no longer end with one piece,
// cheap enough to try at every position of a search.
#include <cstdint>

namespace zorvat::solver {

// `occ` is a plane of soldiers (bitboard.h's hole order). True when one piece
// cannot be reached: either the position's class (the counts of pieces on the
// three diagonal colourings, both ways, taken modulo two) matches no single
// hole, or on every hole it matches, the resource count towards that hole
// (the golden ratio's inverse to the power of each piece's distance, which
// no jump raises) is below the last piece's own weight of one.
bool OnePieceImpossible(uint64_t occ);

// The holes a last piece could stand on by the class alone; 0 when none.
uint64_t LastPieceHoles(uint64_t occ);

// The resource count of `occ` towards `hole`, for the tests.
double ResourceCount(uint64_t occ, int hole);

}  // namespace zorvat::solver
