#include "engine/random.h"

#include <random>

namespace eng {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}

// The top 32 bits of the next draw: mt19937_64's output is fixed by the
// standard, unlike std::uniform_int_distribution, whose mapping differs
// between libraries (the desktop's libstdc++ and the browser's libc++).
uint32_t Next32() { return uint32_t(Gen()() >> 32); }
}  // namespace

void SeedRandom(uint64_t seed) { Gen().seed(seed); }

uint32_t UniformBelow(uint32_t range, uint32_t (*next)()) {
  // Lemire's multiply-shift: the high half of x * range is in [0, range);
  // draws whose low half falls below 2^32 mod range are redrawn, so every
  // value has the same number of x leading to it.
  uint64_t m = uint64_t(next()) * range;
  uint32_t low = uint32_t(m);
  if (low < range) {
    const uint32_t threshold = uint32_t(-range) % range;
    while (low < threshold) {
      m = uint64_t(next()) * range;
      low = uint32_t(m);
    }
  }
  return uint32_t(m >> 32);
}

int RandomInt(int minInclusive, int maxInclusive) {
  if (maxInclusive < minInclusive) return minInclusive;
  const uint64_t count = uint64_t(int64_t(maxInclusive) - int64_t(minInclusive)) + 1;  // 1 .. 2^32
  const int64_t offset = count > UINT32_MAX ? int64_t(Next32()) : int64_t(UniformBelow(uint32_t(count), Next32));
  return int(int64_t(minInclusive) + offset);
}

}  // namespace eng
