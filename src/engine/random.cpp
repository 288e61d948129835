#include "engine/random.h"

#include <random>

namespace eng {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
}  // namespace

void SeedRandom(uint64_t seed) { Gen().seed(seed); }

int RandomInt(int minInclusive, int maxInclusive) {
  if (maxInclusive < minInclusive) return minInclusive;
  std::uniform_int_distribution<int> d(minInclusive, maxInclusive);
  return d(Gen());
}

}  // namespace eng
