/*
 * Rebuilds games by feeding the board rules the seed's numbers in the order play drew them. One
 * generator runs through the opening and then the steps, so steps can only be replayed from the
 * first, in order. The overloads taking a seed or just a game start a fresh generator and pass it
 * on, and StandardCheck reduces a replay to its error line.
 */
#include "game/records/replay.h"

#include <algorithm>
#include <vector>

#include "game/board/modes.h"

namespace zorvat::records {

solver::Position OpeningBoard(solver::Mode mode, SeededDraw& draw) {
  const ModeRow* row = FindMode(static_cast<int>(mode));
  // A mode without a row gets the plain start board, and `draw` is left untouched.
  if (!row) return solver::Position::FromKinds(rules::StartBoard());
  return board::Opening(*row, [&draw](int lo, int hi) { return draw(lo, hi); }).board;
}

solver::Position OpeningBoard(solver::Mode mode, uint64_t seed) {
  SeededDraw draw(seed);
  return OpeningBoard(mode, draw);
}

StepByStep ReplaySteps(const Game& g) {
  SeededDraw draw(g.seed);
  return ReplaySteps(g, draw);
}

StepByStep ReplaySteps(const Game& g, SeededDraw& draw) {
  StepByStep r;
  const ModeRow* row = FindMode(static_cast<int>(g.mode));
  if (!row) {
    r.error = "棋谱的模式不存在";
    return r;
  }
  // By reference, so opening and steps share one sequence and the caller's generator moves on with
  // them.
  const board::Draw next = [&draw](int lo, int hi) { return draw(lo, hi); };
  r.opening = board::Opening(*row, next);
  board::GameState now = r.opening;
  std::vector<board::Transition> steps;
  steps.reserve(g.steps.size());
  for (size_t i = 0; i < g.steps.size(); ++i) {
    const Step& s = g.steps[i];
    const std::string which = "棋谱第" + std::to_string(i + 1) + "步";
    if (s.kind != Step::Kind::kJump && !row->tokens()) {
      r.error = which + "用了点将令，这个模式没有点将令";
      return r;
    }
    board::Transition t;
    switch (s.kind) {
      case Step::Kind::kJump:
        t = board::Play(now, s.jump, next);
        if (!t.events.moved) r.error = which + "不合规则";
        break;
      case Step::Kind::kToken:
        t = board::UseToken(now, s.at, next);
        if (!t.events.tokenUsed) r.error = which + "的点将令用不上";
        break;
      case Step::Kind::kVideoToken:
        // The board stays as it is and nothing is drawn; with 3 tokens already waiting the count
        // stays 3.
        t = {now, {}};
        t.next.tokens = std::min(now.tokens + 1, kTokenSlots);
        break;
    }
    if (!r.error.empty()) return r;
    // Copied before the move below takes `t` apart.
    now = t.next;
    steps.push_back(std::move(t));
  }
  // Handed over only here, so a refused game returns its error with no steps.
  r.steps = std::move(steps);
  return r;
}

MoveCheck StandardCheck(MoveCheck endless) {
  return [endless = std::move(endless)](const Game& g) -> std::optional<std::string> {
    if (g.mode == solver::Mode::kEndless && endless) return endless(g);
    StepByStep r = ReplaySteps(g);
    if (!r.ok()) return r.error;
    return std::nullopt;
  };
}

}  // namespace zorvat::records
