#include "game/records/replay.h"

#include <algorithm>
#include <vector>

namespace zorvat::records {

solver::Position OpeningBoard(solver::Mode mode, SeededDraw& draw) {
  solver::Position p = solver::Position::FromKinds(rules::StartBoard());
  if (mode != solver::Mode::kChess) return p;
  std::vector<rules::Cell> chosen;
  for (int kind : {rules::kJu, rules::kMa, rules::kPao}) {
    rules::Cell c;
    for (;;) {
      c.x = draw(0, 6);
      c.y = draw(0, 6);
      if (rules::IsStartingHole(c.x, c.y) && std::find(chosen.begin(), chosen.end(), c) == chosen.end()) break;
    }
    chosen.push_back(c);
    p.cells[c.x][c.y] = {kind, 1, 0};
  }
  return p;
}

solver::Position OpeningBoard(solver::Mode mode, uint64_t seed) {
  SeededDraw draw(seed);
  return OpeningBoard(mode, draw);
}

ReplayResult ReplayWithoutDraws(const Game& g) {
  ReplayResult r;
  if (g.mode != solver::Mode::kNormal && g.mode != solver::Mode::kChess) {
    r.error = "这个模式的棋谱无法在此核对";
    return r;
  }
  Replayed now{OpeningBoard(g.mode, g.seed), 0};
  for (size_t i = 0; i < g.steps.size(); ++i) {
    const Step& s = g.steps[i];
    const std::string which = "棋谱第" + std::to_string(i + 1) + "步";
    if (s.kind != Step::Kind::kJump) {
      r.error = which + "用了点将令，这个模式没有点将令";
      return r;
    }
    const std::vector<solver::Move> legal = solver::LegalMoves(now.board);
    if (std::find(legal.begin(), legal.end(), s.jump) == legal.end()) {
      r.error = which + "不合规则";
      return r;
    }
    const solver::Piece mover = now.board.cells[s.jump.from.x][s.jump.from.y];
    const int victim = now.board.cells[s.jump.victim.x][s.jump.victim.y].kind;
    now.score += rules::KillScore(mover.kind, mover.level, victim);
    now.board = solver::Apply(now.board, s.jump, g.mode);
  }
  r.end = now;
  return r;
}

MoveCheck StandardCheck(MoveCheck endless) {
  return [endless = std::move(endless)](const Game& g) -> std::optional<std::string> {
    if (g.mode == solver::Mode::kEndless) {
      if (endless) return endless(g);
      return "无尽模式的棋谱暂时无法核对";
    }
    ReplayResult r = ReplayWithoutDraws(g);
    if (!r.end) return r.error;
    return std::nullopt;
  };
}

}  // namespace zorvat::records
