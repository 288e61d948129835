#include "game/solver/bitboard.h"

#include <cstdlib>
#include <utility>

namespace zorvat::solver {
namespace {

// Same direction order as the press: +y, -y, +x, -x.
constexpr int kDx[4] = {0, 0, 1, -1};
constexpr int kDy[4] = {1, -1, 0, 0};

struct Tables {
  int8_t hole[7][7];
  rules::Cell cell[kHoles];
  // Holes outward from a hole along each direction; on the cross the holes
  // of a line are contiguous, so a walk over cells meets them in this order.
  int8_t ray[kHoles][4][6];
  int8_t rayLen[kHoles][4];
  struct L {
    int8_t leg, to, victim;
  };
  L horse[kHoles][8];  // -1 in `to` when a cell is off the board
  // A step along each direction as shifts of the plane: the holes whose
  // neighbour sits `shift` indices on, one mask per shift (the cross's
  // columns differ in length, so a sideways step has three).
  struct Step {
    int8_t shift;
    uint64_t from;
  };
  Step step[4][4];
  int8_t steps[4];
  // Plane transform per symmetry, one table per byte of the plane.
  uint64_t sym[kSymmetries][5][256];
  // Footprint by mover and landing: the line between them, both ends in, or
  // the horse's L (mover, leg, victim, landing); 0 for no move.
  uint64_t footprint[kHoles][kHoles];

  Tables() {
    int n = 0;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        hole[x][y] = rules::IsHole(x, y) ? static_cast<int8_t>(n) : int8_t{-1};
        if (rules::IsHole(x, y)) cell[n++] = {x, y};
      }
    auto at = [&](int x, int y) -> int8_t {
      return x >= 0 && x < 7 && y >= 0 && y < 7 ? hole[x][y] : int8_t{-1};
    };
    for (int h = 0; h < kHoles; ++h) {
      const auto [x, y] = cell[h];
      for (int d = 0; d < 4; ++d) {
        int len = 0;
        for (int k = 1; at(x + k * kDx[d], y + k * kDy[d]) >= 0; ++k) ray[h][d][len++] = at(x + k * kDx[d], y + k * kDy[d]);
        rayLen[h][d] = static_cast<int8_t>(len);
      }
      // Leg, landing, victim in the order the horse's press examines them.
      const int m[8][6] = {
          {0, 1, 1, 2, 1, 1},   {0, 1, -1, 2, -1, 1},  {0, -1, 1, -2, 1, -1},  {0, -1, -1, -2, -1, -1},
          {1, 0, 2, 1, 1, 1},   {1, 0, 2, -1, 1, -1},  {-1, 0, -2, 1, -1, 1},  {-1, 0, -2, -1, -1, -1},
      };
      for (int i = 0; i < 8; ++i) {
        L l{at(x + m[i][0], y + m[i][1]), at(x + m[i][2], y + m[i][3]), at(x + m[i][4], y + m[i][5])};
        if (l.leg < 0 || l.victim < 0) l.to = -1;
        horse[h][i] = l;
      }
    }
    for (int h = 0; h < kHoles; ++h)
      for (int g = 0; g < kHoles; ++g) {
        const auto [x, y] = cell[h];
        const auto [gx, gy] = cell[g];
        uint64_t& f = footprint[h][g];
        f = 0;
        const int sx = (gx > x) - (gx < x), sy = (gy > y) - (gy < y);
        if (h != g && (x == gx || y == gy)) {
          for (int k = 0;; ++k) {
            f |= uint64_t{1} << hole[x + k * sx][y + k * sy];
            if (x + k * sx == gx && y + k * sy == gy) break;
          }
        } else if (std::abs(gx - x) + std::abs(gy - y) == 3 && x != gx && y != gy) {
          // From (0, 0) to (1, 2): leg (0, 1), victim (1, 1); the leg lies
          // along the long side.
          const bool tall = std::abs(gy - y) == 2;
          const int8_t leg = at(x + (tall ? 0 : sx), y + (tall ? sy : 0)), victim = at(x + sx, y + sy);
          if (leg >= 0 && victim >= 0)
            f = (uint64_t{1} << h) | (uint64_t{1} << g) | (uint64_t{1} << leg) | (uint64_t{1} << victim);
        }
      }
    for (int d = 0; d < 4; ++d) {
      steps[d] = 0;
      for (int h = 0; h < kHoles; ++h) {
        if (rayLen[h][d] == 0) continue;
        const int shift = ray[h][d][0] - h;
        int i = 0;
        while (i < steps[d] && step[d][i].shift != shift) ++i;
        if (i == steps[d]) step[d][steps[d]++] = {static_cast<int8_t>(shift), 0};
        step[d][i].from |= uint64_t{1} << h;
      }
    }
    for (int s = 0; s < kSymmetries; ++s)
      for (int chunk = 0; chunk < 5; ++chunk)
        for (int v = 0; v < 256; ++v) {
          uint64_t out = 0;
          for (int bit = 0; bit < 8; ++bit) {
            const int h = chunk * 8 + bit;
            if (h >= kHoles || !((v >> bit) & 1)) continue;
            const rules::Cell c = MapCell(cell[h], s);
            out |= uint64_t{1} << hole[c.x][c.y];
          }
          sym[s][chunk][v] = out;
        }
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

uint64_t MapPlane(const Tables& t, uint64_t p, int s) {
  return t.sym[s][0][p & 0xff] | t.sym[s][1][(p >> 8) & 0xff] | t.sym[s][2][(p >> 16) & 0xff] |
         t.sym[s][3][(p >> 24) & 0xff] | t.sym[s][4][(p >> 32) & 0xff];
}

}  // namespace

int HoleIndex(int x, int y) {
  if (x < 0 || x > 6 || y < 0 || y > 6) return -1;
  return T().hole[x][y];
}

rules::Cell HoleCell(int hole) { return T().cell[hole]; }

Bits FromBoard(const rules::Board& b) {
  Bits out;
  for (int h = 0; h < kHoles; ++h) {
    const auto [x, y] = T().cell[h];
    const int k = b[x][y];
    if (k < rules::kZu || k > rules::kPao) continue;
    out.occ |= uint64_t{1} << h;
    out.lo |= uint64_t(k & 1) << h;
    out.hi |= uint64_t(k >> 1) << h;
  }
  return out;
}

rules::Board ToBoard(const Bits& b) {
  rules::Board out = rules::EmptyBoard();
  for (int h = 0; h < kHoles; ++h)
    if (b.Has(h)) out[T().cell[h].x][T().cell[h].y] = b.KindAt(h);
  return out;
}

namespace {

constexpr uint64_t kHolesMask = (uint64_t{1} << kHoles) - 1;

// The holes whose neighbour along `d` is in `plane`.
uint64_t Behind(const Tables& t, uint64_t plane, int d) {
  uint64_t out = 0;
  for (int i = 0; i < t.steps[d]; ++i) {
    const Tables::Step& s = t.step[d][i];
    out |= (s.shift > 0 ? plane >> s.shift : plane << -s.shift) & s.from;
  }
  return out;
}

}  // namespace

int GenerateMoves(const Bits& b, BitMove* out) {
  const Tables& t = T();
  // The soldier's jump, for all pieces at once per direction: most pieces
  // have none, and the loop below then passes them by.
  const uint64_t empty = ~b.occ & kHolesMask;
  uint64_t jump[4], any = 0;
  for (int d = 0; d < 4; ++d) {
    jump[d] = b.occ & Behind(t, b.occ, d) & Behind(t, Behind(t, empty, d), d);
    any |= jump[d];
  }
  const uint64_t promoted = b.lo | b.hi;
  const uint64_t soldiers = b.occ & ~promoted;
  int n = 0;
  auto jumps = [&](int h) {
    for (int d = 0; d < 4; ++d)
      if ((jump[d] >> h) & 1) out[n++] = {uint8_t(h), uint8_t(t.ray[h][d][1]), uint8_t(t.ray[h][d][0])};
  };
  for (uint64_t rest = (any & soldiers) | (b.occ & promoted); rest; rest &= rest - 1) {
    const int h = __builtin_ctzll(rest);
    switch (b.KindAt(h)) {
      case rules::kZu:
        jumps(h);
        break;
      case rules::kJu:
        for (int d = 0; d < 4; ++d) {
          const int len = t.rayLen[h][d];
          for (int k = 0; k < len; ++k) {
            const int c = t.ray[h][d][k];
            if (!b.Has(c)) continue;
            if (k + 1 < len && !b.Has(t.ray[h][d][k + 1])) out[n++] = {uint8_t(h), uint8_t(t.ray[h][d][k + 1]), uint8_t(c)};
            break;
          }
        }
        break;
      case rules::kMa:
        for (const Tables::L& l : t.horse[h])
          if (l.to >= 0 && !b.Has(l.leg) && !b.Has(l.to) && b.Has(l.victim))
            out[n++] = {uint8_t(h), uint8_t(l.to), uint8_t(l.victim)};
        jumps(h);
        break;
      default:  // cannon
        for (int d = 0; d < 4; ++d) {
          const int len = t.rayLen[h][d];
          if (len < 2 || !b.Has(t.ray[h][d][0])) continue;
          for (int k = 1; k < len && !b.Has(t.ray[h][d][k]); ++k)
            out[n++] = {uint8_t(h), uint8_t(t.ray[h][d][k]), uint8_t(t.ray[h][d][0])};
        }
        break;
    }
  }
  return n;
}

Bits Play(const Bits& b, BitMove m) {
  const uint64_t from = uint64_t{1} << m.from, to = uint64_t{1} << m.to, victim = ~(uint64_t{1} << m.victim);
  Bits out;
  out.occ = ((b.occ & ~from) | to) & victim;
  out.lo = ((b.lo & ~from) | (b.lo & from ? to : 0)) & victim;
  out.hi = ((b.hi & ~from) | (b.hi & from ? to : 0)) & victim;
  return out;
}

uint64_t Footprint(BitMove m) { return T().footprint[m.from][m.to]; }

rules::Cell MapCell(rules::Cell c, int sym) {
  int x = c.x, y = c.y;
  if (sym & 4) std::swap(x, y);
  if (sym & 1) x = 6 - x;
  if (sym & 2) y = 6 - y;
  return {x, y};
}

uint64_t TransformPlane(uint64_t plane, int sym) { return MapPlane(T(), plane, sym); }

void TransformPlaneAll(uint64_t plane, uint64_t (&out)[kSymmetries]) {
  const Tables& t = T();
  for (int s = 0; s < kSymmetries; ++s) out[s] = MapPlane(t, plane, s);
}

int MapHole(int hole, int sym) {
  const rules::Cell c = MapCell(T().cell[hole], sym);
  return T().hole[c.x][c.y];
}

Bits Transform(const Bits& b, int sym) {
  const Tables& t = T();
  return {MapPlane(t, b.occ, sym), MapPlane(t, b.lo, sym), MapPlane(t, b.hi, sym)};
}

}  // namespace zorvat::solver
