#pragma once
#include <cstdint>

namespace eng {

// One process-wide generator so `--seed N` reproduces a whole run, with the
// same draws on every standard library.
void SeedRandom(uint64_t seed);
// Uniform integer in [minInclusive, maxInclusive].
int RandomInt(int minInclusive, int maxInclusive);
// Uniform in [0, range) (range > 0) from 32-bit draws of `next`, unbiased.
uint32_t UniformBelow(uint32_t range, uint32_t (*next)());

}  // namespace eng
