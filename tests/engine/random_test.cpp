#include "engine/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// A seed's draws are fixed by the generator's standard output and our own
// mapping, so every standard library gives these (worked out separately from
// the standard's definition of mt19937_64).
TEST(Random, AFixedSeedGivesTheSameFirstDraws) {
  eng::SeedRandom(7);
  std::vector<int> got;
  for (int i = 0; i < 8; ++i) got.push_back(eng::RandomInt(0, 6));
  for (int i = 0; i < 4; ++i) got.push_back(eng::RandomInt(1, 3));
  got.push_back(eng::RandomInt(INT_MIN, INT_MAX));
  got.push_back(eng::RandomInt(-1000000, 1000000));
  EXPECT_EQ(got, (std::vector<int>{5, 6, 0, 6, 0, 0, 5, 6, 1, 3, 3, 2, -440468420, -382943}));
}

TEST(Random, DrawsStayWithinTheirBoundsAndReachBoth) {
  struct Case {
    int lo, hi;
  } cases[] = {{0, 0}, {0, 1}, {0, 6}, {1, 3}, {-5, 5}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 2}};
  eng::SeedRandom(20240611);
  for (const Case& c : cases) {
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 2000; ++i) {
      const int v = eng::RandomInt(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
      sawLo = sawLo || v == c.lo;
      sawHi = sawHi || v == c.hi;
    }
    EXPECT_TRUE(sawLo && sawHi) << c.lo << ".." << c.hi;
  }
  // An empty range gives its lower end, as before.
  EXPECT_EQ(eng::RandomInt(5, 4), 5);
}

// The value for a 32-bit input x is floor(x * range / 2^32).
uint32_t g_next = 0;
uint32_t Scripted() { return g_next; }

TEST(Random, UniformBelowMapsInputsByMultiplyShift) {
  const std::pair<uint32_t, uint32_t> known[] = {
      {1, 0}, {0x55555555u, 0}, {0x55555556u, 1}, {0xAAAAAAABu, 2}, {0xFFFFFFFFu, 2}};
  for (auto [x, want] : known) {
    g_next = x;
    EXPECT_EQ(eng::UniformBelow(3, Scripted), want) << std::hex << x;
  }
  g_next = 0xDEADBEEFu;
  EXPECT_EQ(eng::UniformBelow(1, Scripted), 0u);
  EXPECT_EQ(eng::UniformBelow(0x80000000u, Scripted), 0xDEADBEEFu >> 1);
}

// 2^32 mod 3 = 1 input (x = 0, whose low half is 0) would make 0 likelier
// than 1 and 2: it is redrawn, not used.
uint32_t g_seq[4];
int g_at = 0;
uint32_t FromSeq() { return g_seq[g_at++]; }

TEST(Random, UniformBelowRedrawsARejectedInput) {
  g_seq[0] = 0;            // low half 0 < threshold 1: rejected
  g_seq[1] = 0xFFFFFFFFu;  // accepted: value 2
  g_at = 0;
  EXPECT_EQ(eng::UniformBelow(3, FromSeq), 2u);
  EXPECT_EQ(g_at, 2);
  // For a range that divides 2^32 nothing is ever rejected.
  g_seq[0] = 0;
  g_at = 0;
  EXPECT_EQ(eng::UniformBelow(4, FromSeq), 0u);
  EXPECT_EQ(g_at, 1);
}

}  // namespace
