#pragma once
// The game as a value: a position and the transitions between positions,
// each returning what a view animates. Nothing here knows a scene; the
// random draws come from the caller (the game's seeded generator), so a seed
// and a list of moves replay a game exactly.
#include <functional>
#include <optional>
#include <vector>

#include "game/achievements/achievements.h"
#include "game/board/modes.h"
#include "game/board/rules.h"
#include "game/solver/adviser.h"

namespace zorvat::board {

// Holes with their kinds, levels and kill counts, the score, the tokens in
// their slots, and the mode.
struct GameState {
  solver::Position board;
  int score = 0;
  int tokens = 0;
  solver::Mode mode = solver::Mode::kNormal;
  friend bool operator==(const GameState&, const GameState&) = default;
};

// A uniform draw in [lo, hi], as eng::RandomInt or a game's eng::Random.
using Draw = std::function<int(int lo, int hi)>;

// A soldier promoted in its hole, by kills or by a token.
struct Promoted {
  rules::Cell at;
  int kind = rules::kEmpty;
};

// What one transition did, in the order a view shows it.
struct Events {
  bool moved = false;  // false: the move was not legal, nothing changed
  solver::Move move{};
  int victimKind = rules::kEmpty;
  int points = 0;          // the kill's score
  bool counted = false;    // the mode counts kills: the mover's count went up
  int kills = 0, level = 1;  // the mover's after the kill (before a promotion)
  bool levelled = false;   // the mover has ten kills or more: its level is re-read
  std::optional<Promoted> promoted;
  std::vector<rules::Cell> refilled;  // new soldiers, in the order drawn
  bool tokenUsed = false;
  achievements::KillFacts facts;  // after the kill and the refill
};

struct Transition {
  GameState next;
  Events events;
};

// The opening of `mode`: 32 soldiers around the empty centre, in the chess
// mode three of them promoted at random holes; the mode's tokens.
GameState Opening(const ModeRow& mode, Draw draw);

// The moves of the position, as solver::LegalMoves lists them.
std::vector<solver::Move> LegalMoves(const GameState& s);

// One kill: the victim leaves, the mover lands and scores; where the mode
// counts kills the mover counts it (promoted at its third as a soldier,
// levels from ten); where it refills, the board refills. A move that is not
// legal changes nothing (`events.moved` false).
Transition Play(const GameState& s, const solver::Move& m, Draw draw);

// A token dropped on the soldier at `at` promotes it. Nothing changes
// without a token or without a promotable piece there.
Transition UseToken(const GameState& s, rules::Cell at, Draw draw);

// The pieces' parts of a kill, for the places that run one alone: the kill
// count of the piece at `at`; its promotion to a drawn kind; the refill.
Transition CountKill(const GameState& s, rules::Cell at, Draw draw);
Transition Promote(const GameState& s, rules::Cell at, Draw draw);
Transition Refill(const GameState& s, Draw draw);

// What the achievements look at on a position: pieces left, the first one's
// kind, the score (the killer's part is the caller's).
achievements::KillFacts FactsOf(const GameState& s);

// The kinds a promotion draws from, in the order of the draw.
std::vector<int> PromotedKinds();
// Pieces left at or below which the board refills.
constexpr int kRefillThreshold = 7;

}  // namespace zorvat::board
