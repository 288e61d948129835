#pragma once
// Whole games played by the rules from a seeded opening, the moves picked by
// a second seed: what the game would have recorded.
#include <vector>

#include "game/board/modes.h"
#include "game/records/game_log.h"
#include "game/records/replay.h"

namespace zorvat::records::testing {

struct Played {
  Game game;
  solver::Position end;
  int score = 0;
};

// Modes 1 and 2: plays until no move is left, or `maxMoves`.
inline Played PlayOut(solver::Mode mode, uint64_t seed, uint64_t pickSeed, size_t maxMoves = 99) {
  Played p;
  p.game.mode = mode;
  p.game.seed = seed;
  p.end = OpeningBoard(mode, seed);
  SeededDraw pick(pickSeed);
  while (p.game.steps.size() < maxMoves) {
    const std::vector<solver::Move> legal = solver::LegalMoves(p.end);
    if (legal.empty()) break;
    const solver::Move m = legal[size_t(pick(0, int(legal.size()) - 1))];
    const solver::Piece mover = p.end.cells[m.from.x][m.from.y];
    p.score += rules::KillScore(mover.kind, mover.level, p.end.cells[m.victim.x][m.victim.y].kind);
    p.end = solver::Apply(p.end, m, mode);
    p.game.steps.push_back(Step::Jump(m));
  }
  return p;
}

inline Record RecordOf(const Played& p, int64_t date = 1798214400) {
  Record r;
  r.game = p.game;
  r.result = p.end.Count();
  r.ending = r.result == 1 ? Ending::kOnePiece : solver::LegalMoves(p.end).empty() ? Ending::kNoMove : Ending::kGivenUp;
  r.date = date;
  return r;
}

// An endless game's steps as the notation sees them: kills of every kind,
// tokens and a video's token. Not checked against the draws.
inline Game EndlessSample(uint64_t seed) {
  Game g;
  g.mode = solver::Mode::kEndless;
  g.seed = seed;
  g.steps = {Step::Jump({{3, 1}, {3, 3}, {3, 2}}), Step::Token({2, 4}), Step::Token({4, 2}), Step::VideoToken(),
             Step::Token({3, 6}), Step::Jump({{0, 2}, {6, 2}, {5, 2}}), Step::Jump({{0, 4}, {4, 4}, {1, 4}}),
             Step::Jump({{2, 0}, {3, 2}, {2, 1}}), Step::Jump({{4, 6}, {2, 5}, {3, 5}})};
  return g;
}

// Any mode by the game's own transitions and draws: kills picked by
// `pickSeed`, in the token modes a token spent now and then; what the game
// would record, with the state it ends in.
struct PlayedState {
  Game game;
  board::GameState end;
};
inline PlayedState PlayByRules(solver::Mode mode, uint64_t seed, uint64_t pickSeed, size_t maxSteps = 60) {
  PlayedState p;
  p.game.mode = mode;
  p.game.seed = seed;
  SeededDraw draw(seed), pick(pickSeed);
  const board::Draw next = [&draw](int lo, int hi) { return draw(lo, hi); };
  const ModeRow& row = *FindMode(static_cast<int>(mode));
  p.end = board::Opening(row, next);
  while (p.game.steps.size() < maxSteps) {
    if (p.end.tokens > 0 && pick(0, 4) == 0) {
      const rules::Cell at{3, 3};
      board::Transition t = board::UseToken(p.end, at, next);
      if (t.events.tokenUsed) {
        p.end = t.next;
        p.game.steps.push_back(Step::Token(at));
        continue;
      }
    }
    const std::vector<solver::Move> legal = board::LegalMoves(p.end);
    if (legal.empty()) break;
    const solver::Move m = legal[size_t(pick(0, int(legal.size()) - 1))];
    p.end = board::Play(p.end, m, next).next;
    p.game.steps.push_back(Step::Jump(m));
  }
  return p;
}

}  // namespace zorvat::records::testing
