#include "game/solver/bounds.h"

#include <cmath>
#include <cstdlib>

#include "game/solver/bitboard.h"

namespace zorvat::solver {
namespace {

// A count this close below one is one: a count is a + b * sigma with small
// integers a and b, so a true shortfall is many orders of magnitude larger.
constexpr double kSlack = 1e-9;

struct Tables {
  uint64_t sum[3] = {}, diff[3] = {};  // holes by (x + y) mod 3 and (x - y) mod 3
  uint64_t cls[3][3] = {};             // holes by both
  double weight[kHoles][kHoles];        // [towards][from]

  Tables() {
    const double sigma = (std::sqrt(5.0) - 1) / 2;
    for (int h = 0; h < kHoles; ++h) {
      const auto [x, y] = HoleCell(h);
      const int s = (x + y) % 3, d = (x - y + 9) % 3;
      sum[s] |= uint64_t{1} << h;
      diff[d] |= uint64_t{1} << h;
      cls[s][d] |= uint64_t{1} << h;
      for (int g = 0; g < kHoles; ++g) {
        const auto [gx, gy] = HoleCell(g);
        weight[h][g] = std::pow(sigma, std::abs(gx - x) + std::abs(gy - y));
      }
    }
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

// Which colour a lone piece would need: the parities of n0 + n1 and n1 + n2
// are kept by every jump, and a lone piece on colour 0, 1, 2 gives (1, 0),
// (1, 1), (0, 1); -1 for (0, 0), which no lone piece gives.
int LoneColour(const uint64_t (&colour)[3], uint64_t occ) {
  const int n0 = __builtin_popcountll(occ & colour[0]), n1 = __builtin_popcountll(occ & colour[1]),
            n2 = __builtin_popcountll(occ & colour[2]);
  const int a = (n0 + n1) & 1, b = (n1 + n2) & 1;
  return a ? (b ? 1 : 0) : (b ? 2 : -1);
}

}  // namespace

uint64_t LastPieceHoles(uint64_t occ) {
  const Tables& t = T();
  const int s = LoneColour(t.sum, occ), d = LoneColour(t.diff, occ);
  return s < 0 || d < 0 ? 0 : t.cls[s][d];
}

double ResourceCount(uint64_t occ, int hole) {
  double sum = 0;
  for (uint64_t rest = occ; rest; rest &= rest - 1) sum += T().weight[hole][__builtin_ctzll(rest)];
  return sum;
}

bool OnePieceImpossible(uint64_t occ) {
  const Tables& t = T();
  for (uint64_t holes = LastPieceHoles(occ); holes; holes &= holes - 1) {
    const double* w = t.weight[__builtin_ctzll(holes)];
    double sum = 0;
    for (uint64_t rest = occ; rest; rest &= rest - 1) sum += w[__builtin_ctzll(rest)];
    if (sum >= 1 - kSlack) return false;
  }
  return true;
}

}  // namespace zorvat::solver
