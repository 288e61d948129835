/*
 * Works out reference answers by trying every capture the rules allow, for comparison with the
 * solver's hints. PlainFewest explores a position to its very end through Plain::Solve, storing
 * each board's result so that different move orders meeting in one board are searched once.
 * PlainEndless instead follows lines to a fixed depth without a memo, adding up kills and score
 * and averaging over promotions. Both get their captures from rules::LandingsFor.
 */
#include "bench/hints/plain_search.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "game/board/rules.h"

namespace zorvat::bench {
namespace {

// Three bits a hole, holes in scan order.
using Key = unsigned __int128;
struct KeyHash {
  size_t operator()(Key k) const {
    const uint64_t lo = uint64_t(k), hi = uint64_t(k >> 64);
    // Both halves are mixed in, since more than 21 holes reach past 64 bits.
    return std::hash<uint64_t>()(lo * 0x9e3779b97f4a7c15ULL ^ (hi + (lo >> 29)));
  }
};

struct Plain {
  std::unordered_map<Key, int, KeyHash> memo;
  size_t cap;
  bool over = false;

  static Key KeyOf(const rules::Board& b) {
    Key k = 0;
    // The + 1 makes kinds from -1 to 6 fit three bits; 128 bits have room for 42 holes.
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (rules::IsHole(x, y)) k = (k << 3) | Key(b[x][y] + 1);
    return k;
  }

  int Solve(const rules::Board& b) {
    const Key key = KeyOf(b);
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    // Tested after the lookup, so stored boards stay available at the cap. Callers still on the
    // stack add their own result later, so the memo can end slightly above it.
    if (memo.size() >= cap) {
      over = true;
      return 0;
    }
    int pieces = 0, best = 99;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        if (b[x][y] == rules::kEmpty) continue;
        ++pieces;
        for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) {
          rules::Board n = b;
          n[l.to.x][l.to.y] = n[x][y];
          n[x][y] = rules::kEmpty;
          n[l.victim.x][l.victim.y] = rules::kEmpty;
          best = std::min(best, Solve(n));
          // An unfinished result must not be stored.
          if (over) return 0;
        }
      }
    // No capture was possible, so the pieces standing now are the final count.
    if (best == 99) best = pieces;
    memo.emplace(key, best);
    return best;
  }
};

PlainLine Endless(const solver::Position& p, int depth) {
  PlainLine best;
  if (depth == 0) return best;
  bool any = false;
  const rules::Board b = p.Kinds();
  const int count = p.Count();
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (b[x][y] == rules::kEmpty) continue;
      for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) {
        const solver::Piece mover = p.cells[x][y];
        PlainLine line{1, double(rules::KillScore(mover.kind, mover.level, b[l.victim.x][l.victim.y]))};
        // From 9 pieces the first capture leaves 8 and the line goes on; the second leaves 7 and
        // ends it.
        if (count - 1 > 7) {  // else the refill comes next
          solver::Position n = p;
          n.cells[x][y] = {};
          n.cells[l.victim.x][l.victim.y] = {};
          solver::Piece moved = mover;
          moved.kills = std::min(moved.kills + 1, 40);
          if (moved.kind != rules::kZu && moved.kills >= 10)
            moved.level = std::max(moved.level, rules::LevelForKills(moved.kills));
          if (moved.kind == rules::kZu && moved.kills == 3) {
            // Each kind weighs a third: later kills of 2, 2 and 1 add 5/3.
            for (int k = rules::kJu; k <= rules::kPao; ++k) {
              n.cells[l.to.x][l.to.y] = {k, 1, 0};
              const PlainLine rest = Endless(n, depth - 1);
              line.kills += rest.kills / 3;
              line.score += rest.score / 3;
            }
          } else {
            n.cells[l.to.x][l.to.y] = moved;
            const PlainLine rest = Endless(n, depth - 1);
            line.kills += rest.kills;
            line.score += rest.score;
          }
        }
        // Kills outweigh score while scores differ by less than 1000. The small margin keeps the
        // earlier line on a tie despite rounding.
        if (!any || line.kills * 1000 + line.score > best.kills * 1000 + best.score + 1e-9) best = line;
        any = true;
      }
    }
  return best;
}

}  // namespace

std::optional<PlainFewestResult> PlainFewest(const solver::Position& p, size_t maxPositions) {
  Plain s;
  s.cap = maxPositions;
  const rules::Board b = p.Kinds();
  PlainFewestResult out;
  out.value = s.Solve(b);
  if (s.over) return std::nullopt;
  // Solve has already visited every successor, so these calls only read the memo.
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (b[x][y] == rules::kEmpty) continue;
      for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) {
        rules::Board n = b;
        n[l.to.x][l.to.y] = n[x][y];
        n[x][y] = rules::kEmpty;
        n[l.victim.x][l.victim.y] = rules::kEmpty;
        out.after.push_back({{{x, y}, l.to, l.victim}, s.Solve(n)});
      }
    }
  return out;
}

PlainLine PlainEndless(const solver::Position& p, int depth) { return Endless(p, depth); }

}  // namespace zorvat::bench
