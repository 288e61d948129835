#include "engine/random.h"

namespace eng {
namespace {
Random& Gen() {
  static Random gen{std::random_device{}()};
  return gen;
}

// Lemire's multiply-shift: the high half of x * range is in [0, range);
// draws whose low half falls below 2^32 mod range are redrawn, so every
// value has the same number of x leading to it.
template <class Next>
uint32_t Below(uint32_t range, Next next) {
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
}  // namespace

int Random::Int(int minInclusive, int maxInclusive) {
  if (maxInclusive < minInclusive) return minInclusive;
  // The top 32 bits of each draw.
  auto next = [this] {
    ++used_;
    return uint32_t(gen_() >> 32);
  };
  const uint64_t count = uint64_t(int64_t(maxInclusive) - int64_t(minInclusive)) + 1;  // 1 .. 2^32
  const int64_t offset = count > UINT32_MAX ? int64_t(next()) : int64_t(Below(uint32_t(count), next));
  return int(int64_t(minInclusive) + offset);
}

void SeedRandom(uint64_t seed) { Gen().Seed(seed); }

int RandomInt(int minInclusive, int maxInclusive) { return Gen().Int(minInclusive, maxInclusive); }

uint32_t UniformBelow(uint32_t range, uint32_t (*next)()) { return Below(range, next); }

}  // namespace eng
