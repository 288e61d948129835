#pragma once
// The benchmark's check: the adviser's answers recomputed the slow, plain
// way, straight from rules.h, with nothing the solver uses (no bitboards,
// no symmetries, no bounds, no book).
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "game/solver/adviser.h"

namespace zorvat::bench {

// Fewest pieces any line from `p` leaves (modes 1 and 2), and the same after
// each move rules.h allows; nullopt once the search has seen `maxPositions`
// distinct positions.
struct PlainFewestResult {
  int value = 0;
  std::vector<std::pair<solver::Move, int>> after;
};
std::optional<PlainFewestResult> PlainFewest(const solver::Position& p, size_t maxPositions);

// The endless look-ahead: kills, then score, of the best line over `depth`
// kills or to the refill, a soldier's third kill averaged over the three kinds.
struct PlainLine {
  double kills = 0, score = 0;
};
PlainLine PlainEndless(const solver::Position& p, int depth);

}  // namespace zorvat::bench
