#pragma once
#include <cstdint>
#include <random>

namespace eng {

// A seeded generator with the same draws on every standard library:
// mt19937_64's output is fixed by the standard, unlike
// std::uniform_int_distribution, whose mapping differs between libraries
// (the desktop's libstdc++ and the browser's libc++).
class Random {
 public:
  explicit Random(uint64_t seed) : gen_(seed) {}
  void Seed(uint64_t seed) {
    gen_.seed(seed);
    used_ = 0;
  }
  // The raw draws made since the seed: Seed(s) then Skip(Used()) puts a
  // copy where this one is, so a kept game goes on drawing what it would.
  uint64_t Used() const { return used_; }
  void Skip(uint64_t n) {
    gen_.discard(n);
    used_ += n;
  }
  // Uniform integer in [minInclusive, maxInclusive].
  int Int(int minInclusive, int maxInclusive);
  int operator()(int minInclusive, int maxInclusive) { return Int(minInclusive, maxInclusive); }

 private:
  std::mt19937_64 gen_;
  uint64_t used_ = 0;
};

// One process-wide generator so `--seed N` reproduces a whole run: after
// SeedRandom(s), RandomInt draws what Random(s).Int would.
void SeedRandom(uint64_t seed);
// Uniform integer in [minInclusive, maxInclusive].
int RandomInt(int minInclusive, int maxInclusive);
// Uniform in [0, range) (range > 0) from 32-bit draws of `next`, unbiased.
uint32_t UniformBelow(uint32_t range, uint32_t (*next)());

}  // namespace eng
