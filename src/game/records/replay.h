#pragma once
// Replaying a game from its seed: the opening each mode draws, and every
// step as the game plays it, with the same draws.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/random.h"
#include "game/board/game_state.h"
#include "game/records/game_log.h"

namespace zorvat::records {

// A game's own generator: the same draws as eng::RandomInt after
// eng::SeedRandom(seed), on every standard library.
using SeededDraw = eng::Random;

// The board a game of `mode` opens with: 32 soldiers around the empty
// centre; in the chess mode a chariot, a horse and a cannon, in that order,
// each on a soldier's hole drawn x first, then y, until free, as the game's
// set-up draws them. The first draws of `draw` belong to the opening.
solver::Position OpeningBoard(solver::Mode mode, SeededDraw& draw);
solver::Position OpeningBoard(solver::Mode mode, uint64_t seed);

// Slots a 点将令 can wait in: a watched video's token beyond them is lost.
inline constexpr int kTokenSlots = 3;

// A game played again as the game plays it, every mode: the opening drawn
// from the seed, then one transition per step with the same draws, so a
// view can show each step as it was played. Refused as a whole, with one
// line for the player, at the first step that is not legal where it
// stands: nothing half played.
struct StepByStep {
  board::GameState opening;
  std::vector<board::Transition> steps;  // steps[i].next: after step i + 1
  std::string error;                     // empty when every step was legal
  bool ok() const { return error.empty(); }
  const board::GameState& End() const { return steps.empty() ? opening : steps.back().next; }
};
StepByStep ReplaySteps(const Game& g);
// The same from a generator that is already where the game's opening is
// drawn: it is left where the game's next draw comes from.
StepByStep ReplaySteps(const Game& g, SeededDraw& draw);

// Null when the game's steps are legal from its mode's opening; else one
// line for the player saying which step and why.
using MoveCheck = std::function<std::optional<std::string>(const Game&)>;
// By ReplaySteps; the endless mode by `endless` where one is given.
MoveCheck StandardCheck(MoveCheck endless = nullptr);

}  // namespace zorvat::records
