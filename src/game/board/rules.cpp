#include "game/board/rules.h"

#include <cmath>

#include "game/board/kinds.h"

namespace zorvat::rules {
namespace {

// Direction order shared by every kind: +y, -y, +x, -x.
constexpr Cell kDirs[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

bool InGrid(int x, int y) { return x >= 0 && x <= 6 && y >= 0 && y <= 6; }

// Off-grid cells and cut corners read as empty, so a malformed board can
// neither be indexed out of bounds nor put a piece where no hole is.
int KindAt(const Board& b, int x, int y) {
  if (!IsHole(x, y)) return kEmpty;
  return b[x][y];
}

bool Occupied(const Board& b, int x, int y) { return KindAt(b, x, y) != kEmpty; }
bool FreeHole(const Board& b, int x, int y) { return IsHole(x, y) && b[x][y] == kEmpty; }

// Half to even regardless of the current floating-point rounding mode.
double RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff < 0.5) return f;
  if (diff > 0.5) return f + 1;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Keeps the cast to int defined for absurd positions; anything this far out
// is off the board either way.
int ClampToCell(double v) {
  if (!std::isfinite(v)) return -1000;
  if (v < -1000) return -1000;
  if (v > 1000) return 1000;
  return static_cast<int>(v);
}

}  // namespace

bool IsHole(int x, int y) {
  return InGrid(x, y) && ((x >= 2 && x <= 4) || (y >= 2 && y <= 4));
}

bool IsStartingHole(int x, int y) { return IsHole(x, y) && !(x == 3 && y == 3); }

Board EmptyBoard() {
  Board b;
  for (auto& col : b) col.fill(kEmpty);
  return b;
}

Board StartBoard() {
  Board b = EmptyBoard();
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (IsStartingHole(x, y)) b[x][y] = kZu;
  return b;
}

std::vector<Landing> ZuLandings(const Board& b, Cell from) {
  std::vector<Landing> out;
  for (Cell d : kDirs) {
    const Cell over{from.x + d.x, from.y + d.y};
    const Cell to{from.x + 2 * d.x, from.y + 2 * d.y};
    if (Occupied(b, over.x, over.y) && FreeHole(b, to.x, to.y))
      out.push_back({to, over});
  }
  return out;
}

std::vector<Landing> JuLandings(const Board& b, Cell from) {
  std::vector<Landing> out;
  for (Cell d : kDirs) {
    // The walk never looks at the last coordinate: nothing lies behind it.
    const bool forward = d.x + d.y > 0;
    auto inWalk = [&](Cell c) {
      const int v = d.x != 0 ? c.x : c.y;
      return InGrid(c.x, c.y) && (forward ? v <= 5 : v >= 1);
    };
    for (Cell c{from.x + d.x, from.y + d.y}; inWalk(c); c = {c.x + d.x, c.y + d.y}) {
      if (Occupied(b, c.x, c.y)) {
        const Cell behind{c.x + d.x, c.y + d.y};
        if (FreeHole(b, behind.x, behind.y)) out.push_back({behind, c});
        break;
      }
    }
  }
  return out;
}

std::vector<Landing> MaLandings(const Board& b, Cell from) {
  struct Move {
    Cell leg, to, victim;
  };
  const int x = from.x, y = from.y;
  // Pairs share a leg; the victim sits diagonally next to the horse.
  const Move moves[8] = {
      {{x, y + 1}, {x + 1, y + 2}, {x + 1, y + 1}},
      {{x, y + 1}, {x - 1, y + 2}, {x - 1, y + 1}},
      {{x, y - 1}, {x + 1, y - 2}, {x + 1, y - 1}},
      {{x, y - 1}, {x - 1, y - 2}, {x - 1, y - 1}},
      {{x + 1, y}, {x + 2, y + 1}, {x + 1, y + 1}},
      {{x + 1, y}, {x + 2, y - 1}, {x + 1, y - 1}},
      {{x - 1, y}, {x - 2, y + 1}, {x - 1, y + 1}},
      {{x - 1, y}, {x - 2, y - 1}, {x - 1, y - 1}},
  };
  std::vector<Landing> out;
  for (const Move& m : moves) {
    if (!FreeHole(b, m.leg.x, m.leg.y)) continue;  // blocked or cut-corner leg
    if (FreeHole(b, m.to.x, m.to.y) && Occupied(b, m.victim.x, m.victim.y))
      out.push_back({m.to, m.victim});
  }
  return out;
}

std::vector<Landing> PaoLandings(const Board& b, Cell from) {
  std::vector<Landing> out;
  for (Cell d : kDirs) {
    const Cell victim{from.x + d.x, from.y + d.y};
    if (!Occupied(b, victim.x, victim.y)) continue;
    for (Cell c{victim.x + d.x, victim.y + d.y}; FreeHole(b, c.x, c.y); c = {c.x + d.x, c.y + d.y})
      out.push_back({c, victim});
  }
  return out;
}

std::vector<Landing> LandingsFor(const Board& b, Cell from, int kind) {
  const PieceKind* k = FindKind(kind);
  return k ? k->landings(b, from) : std::vector<Landing>{};
}

Cell ZuVictim(Cell from, Cell to) {
  if (to.x == from.x) return {to.x, (from.y + to.y) / 2};
  if (to.y == from.y) return {(from.x + to.x) / 2, to.y};
  // Not along a line: name the landing itself, as MaVictim does.
  return to;
}

Cell JuVictim(Cell from, Cell to) {
  if (to.x == from.x) return {from.x, to.y > from.y ? to.y - 1 : to.y + 1};
  return {to.x > from.x ? to.x - 1 : to.x + 1, from.y};
}

Cell MaVictim(Cell from, Cell to) {
  if (to.y - from.y == 2) return {to.x, to.y - 1};
  if (from.y - to.y == 2) return {to.x, to.y + 1};
  if (to.x - from.x == 2) return {to.x - 1, to.y};
  if (from.x - to.x == 2) return {to.x + 1, to.y};
  // No horse move has this displacement; name the landing itself so callers
  // find the mover's own target empty rather than an unrelated piece.
  return to;
}

Cell PaoVictim(Cell from, Cell to) {
  if (to.x == from.x) return {from.x, to.y > from.y ? from.y + 1 : from.y - 1};
  return {to.x > from.x ? from.x + 1 : from.x - 1, from.y};
}

// A value no kind has scores as a promoted piece, as it always has.
int VictimValue(int victimKind) {
  const PieceKind* k = FindKind(victimKind);
  return k ? k->value : 3;
}

int KillScore(int killerKind, int killerLevel, int victimKind) {
  const PieceKind* k = FindKind(killerKind);
  return VictimValue(victimKind) + (!k || k->addsLevel ? killerLevel : 0);
}

int LevelForKills(int kills) {
  if (kills >= 40) return 5;
  if (kills >= 30) return 4;
  if (kills >= 20) return 3;
  if (kills >= 10) return 2;
  return 1;
}

Cell TokenDropCell(double sceneX, double sceneY) {
  return {ClampToCell(RoundHalfEven(sceneX)) + 3, ClampToCell(RoundHalfEven(sceneY)) + 3};
}

}  // namespace zorvat::rules
