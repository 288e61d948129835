#pragma once
#include <cstdint>

namespace eng {

// One process-wide generator so `--seed N` reproduces a whole run.
void SeedRandom(uint64_t seed);
// Uniform integer in [minInclusive, maxInclusive].
int RandomInt(int minInclusive, int maxInclusive);

}  // namespace eng
