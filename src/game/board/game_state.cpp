/*
 * Transitions on a board held as a plain value: the caller's state is copied, the copy is changed,
 * and it comes back with a record of what happened. Play checks a move against the rules, applies
 * it, then runs the counting and refill steps as the mode's row asks. CountKill, Promote and
 * Refill run those steps alone, without consulting the mode. The order of the draws is part of the
 * result, so a step that draws more, or earlier, changes how a seed replays.
 */
#include "game/board/game_state.h"

#include "game/board/kinds.h"

namespace zorvat::board {
namespace {

bool Counts(const GameState& s) {
  const ModeRow* row = FindMode(static_cast<int>(s.mode));
  return row && row->countsKills;
}

bool Refills(const GameState& s) {
  const ModeRow* row = FindMode(static_cast<int>(s.mode));
  return row && row->refill;
}

bool Promotable(int kind) {
  const PieceKind* k = FindKind(kind);
  return k && k->promotable;
}

solver::Piece& PieceAt(GameState& s, rules::Cell c) { return s.board.cells[c.x][c.y]; }

bool OnBoard(rules::Cell c) { return rules::IsHole(c.x, c.y); }

// The promotion's draw, into `s` and `ev`.
void PromoteInto(GameState& s, rules::Cell at, Draw draw, Events& ev) {
  // The draw picks an index in this list, not a kind, so the order of the rows in the kind table
  // decides what a given draw gives.
  const std::vector<int> kinds = PromotedKinds();
  const int kind = kinds[draw(0, int(kinds.size()) - 1)];
  // The newcomer starts over at level 1 with no kills; the soldier's count is not carried across.
  PieceAt(s, at) = {kind, 1, 0};
  ev.promoted = Promoted{at, kind};
}

void CountInto(GameState& s, rules::Cell at, Draw draw, Events& ev) {
  solver::Piece& p = PieceAt(s, at);
  ++p.kills;
  ev.counted = true;
  ev.kills = p.kills;
  // A soldier with 2 kills reaches 3 here and is promoted. A piece that is already promoted passes
  // its third kill untouched, because its kind is not promotable.
  if (p.kills == 3 && Promotable(p.kind)) {
    // Recorded before the promotion overwrites the cell that `p` refers to.
    ev.level = p.level;
    PromoteInto(s, at, draw, ev);
    return;
  }
  // From the tenth kill the level is computed again at each kill, so `levelled` is set even when
  // the level comes out the same.
  if (p.kills >= 10) {
    p.level = rules::LevelForKills(p.kills);
    ev.levelled = true;
  }
  ev.level = p.level;
}

void RefillInto(GameState& s, Draw draw, Events& ev) {
  int count = s.board.Count();
  // With 8 pieces nothing is drawn at all. With 7 left and a draw of 2 the target is 9, so two
  // soldiers arrive.
  if (count > kRefillThreshold) return;
  const int target = kRefillThreshold + draw(1, 3);
  // At most 10 of 33 holes are taken here, so free holes always remain.
  while (count < target) {
    const int x = draw(0, 6);
    const int y = draw(0, 6);
    // A rejected pair has still used two draws; a replay depends on that.
    if (!rules::IsHole(x, y) || s.board.cells[x][y].kind != rules::kEmpty) continue;
    s.board.cells[x][y] = {rules::kZu, 1, 0};
    ev.refilled.push_back({x, y});
    ++count;
  }
}

}  // namespace

achievements::KillFacts FactsOf(const GameState& s) {
  achievements::KillFacts f;
  f.piecesLeft = s.board.Count();
  // The search goes by x, then y, and stops at the first piece, once the type is no longer
  // negative. With one piece left, the first is also the last.
  for (int x = 0; x < 7 && f.lastPieceType < 0; ++x)
    for (int y = 0; y < 7 && f.lastPieceType < 0; ++y)
      if (s.board.cells[x][y].kind != rules::kEmpty) f.lastPieceType = s.board.cells[x][y].kind;
  f.score = s.score;
  return f;
}

std::vector<int> PromotedKinds() {
  std::vector<int> out;
  for (const PieceKind& k : PieceKinds())
    if (!k.promotable) out.push_back(k.kind);
  return out;
}

GameState Opening(const ModeRow& mode, Draw draw) {
  GameState s;
  s.mode = mode.mode;
  s.tokens = mode.startTokens;
  s.board = solver::Position::FromKinds(rules::StartBoard());
  // Modes without promoted pieces leave before any draw is made.
  if (!mode.promotedAtStart) return s;
  // One of each promoted kind, each on a soldier's hole of its own.
  std::vector<rules::Cell> chosen;
  for (int kind : PromotedKinds()) {
    int x = 0, y = 0;
    // Draws again until the hole is a starting one that is not taken. Without the second test a
    // later kind could overwrite an earlier one and leave fewer promoted pieces.
    for (;;) {
      x = draw(0, 6);
      y = draw(0, 6);
      if (!rules::IsStartingHole(x, y)) continue;
      bool taken = false;
      for (rules::Cell c : chosen) taken = taken || (c.x == x && c.y == y);
      if (!taken) break;
    }
    chosen.push_back({x, y});
    s.board.cells[x][y] = {kind, 1, 0};
  }
  return s;
}

std::vector<solver::Move> LegalMoves(const GameState& s) {
  std::vector<solver::Move> out;
  const rules::Board kinds = s.board.Kinds();
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (kinds[x][y] == rules::kEmpty || !rules::IsHole(x, y)) continue;
      for (const rules::Landing& l : rules::LandingsFor(kinds, {x, y}, kinds[x][y]))
        out.push_back({{x, y}, l.to, l.victim});
    }
  return out;
}

Transition Play(const GameState& s, const solver::Move& m, Draw draw) {
  Transition t{s, {}};
  if (!OnBoard(m.from)) return t;
  const solver::Piece mover = s.board.cells[m.from.x][m.from.y];
  if (mover.kind == rules::kEmpty) return t;
  // Landing and victim must both match one of the rules' answers. This also vets `m.to` and
  // `m.victim`, which are used as indexes below without a range check of their own.
  bool legal = false;
  for (const rules::Landing& l : rules::LandingsFor(s.board.Kinds(), m.from, mover.kind))
    legal = legal || (l.to == m.to && l.victim == m.victim);
  if (!legal) return t;

  GameState& n = t.next;
  Events& ev = t.events;
  ev.moved = true;
  ev.move = m;
  ev.victimKind = s.board.cells[m.victim.x][m.victim.y].kind;
  // Scored with the level the mover had before this kill is counted.
  ev.points = rules::KillScore(mover.kind, mover.level, ev.victimKind);
  ev.kills = mover.kills;
  ev.level = mover.level;
  n.score += ev.points;
  // The mover is written last, so clearing the other two cells cannot wipe it.
  PieceAt(n, m.victim) = {};
  PieceAt(n, m.from) = {};
  PieceAt(n, m.to) = mover;
  // Counting comes before the refill, so a promotion's draw precedes the refill's draws.
  if (Counts(n)) CountInto(n, m.to, draw, ev);
  if (Refills(n)) RefillInto(n, draw, ev);
  ev.facts = FactsOf(n);
  ev.facts.killerLevel = ev.level;
  // The kind before any promotion: a soldier promoted by this very kill is still reported as a
  // soldier.
  ev.facts.killerType = mover.kind;
  return t;
}

Transition UseToken(const GameState& s, rules::Cell at, Draw draw) {
  Transition t{s, {}};
  // The hole test must stand before the cell is read, since `at` may lie off the board.
  if (s.tokens <= 0 || !OnBoard(at) || !Promotable(s.board.cells[at.x][at.y].kind)) return t;
  --t.next.tokens;
  t.events.tokenUsed = true;
  PromoteInto(t.next, at, draw, t.events);
  return t;
}

Transition CountKill(const GameState& s, rules::Cell at, Draw draw) {
  Transition t{s, {}};
  if (OnBoard(at) && s.board.cells[at.x][at.y].kind != rules::kEmpty) CountInto(t.next, at, draw, t.events);
  return t;
}

Transition Promote(const GameState& s, rules::Cell at, Draw draw) {
  Transition t{s, {}};
  if (OnBoard(at) && s.board.cells[at.x][at.y].kind != rules::kEmpty) PromoteInto(t.next, at, draw, t.events);
  return t;
}

Transition Refill(const GameState& s, Draw draw) {
  Transition t{s, {}};
  RefillInto(t.next, draw, t.events);
  return t;
}

}  // namespace zorvat::board
