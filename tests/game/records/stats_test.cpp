// 战绩 read off the kept list.
#include "game/records/stats.h"

#include <gtest/gtest.h>

#include "played_games.h"

namespace zorvat::records {
namespace {

// A record of `mode` with `result` and how it ended; the steps only as
// many as that result needs.
Record R(solver::Mode mode, int result, Ending e = Ending::kNoMove) {
  Record r;
  r.game.mode = mode;
  if (mode == solver::Mode::kEndless) {
    r.game.steps = {Step::VideoToken()};
  } else {
    r.game.steps.resize(size_t(32 - result), Step::Jump({{3, 1}, {3, 3}, {3, 2}}));
    if (result == 1) e = Ending::kOnePiece;
  }
  r.result = result;
  r.ending = e;
  return r;
}

constexpr solver::Mode N = solver::Mode::kNormal, C = solver::Mode::kChess, E = solver::Mode::kEndless;

TEST(StatsTest, PerMode) {
  const struct {
    const char* name;
    std::vector<Record> newestFirst;
    solver::Mode mode;
    ModeStats want;
  } cases[] = {
      {"no game", {}, N, {0, 0, std::nullopt, 0, 0, 0, {}}},
      {"only other modes", {R(C, 1), R(E, 40)}, N, {0, 0, std::nullopt, 0, 0, 0, {}}},
      {"one loss", {R(N, 4)}, N, {1, 0, 4, 4, 0, 0, {4}}},
      {"fewest pieces is best",
       {R(N, 1), R(N, 3, Ending::kGivenUp), R(N, 2), R(N, 6)},
       N,
       {4, 1, 1, 3, 1, 1, {6, 2, 3, 1}}},
      {"the current run ends at the newest loss",
       {R(C, 5), R(C, 1), R(C, 1), R(C, 1), R(C, 2), R(C, 1)},
       C,
       {6, 4, 1, 11.0 / 6, 0, 3, {1, 2, 1, 1, 1, 5}}},
      {"a run is not broken by another mode's games",
       {R(N, 1), R(E, 10), R(N, 1), R(C, 9), R(N, 1), R(N, 8)},
       N,
       {4, 3, 1, 11.0 / 4, 3, 3, {8, 1, 1, 1}}},
      {"the endless mode: highest score, never a win",
       {R(E, 12, Ending::kGivenUp), R(E, 95), R(E, 0, Ending::kGivenUp)},
       E,
       {3, 0, 95, 107.0 / 3, 0, 0, {0, 95, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ModeStats s = StatsFor(c.newestFirst, c.mode);
    EXPECT_EQ(s.played, c.want.played);
    EXPECT_EQ(s.won, c.want.won);
    EXPECT_EQ(s.best, c.want.best);
    EXPECT_DOUBLE_EQ(s.average, c.want.average);
    EXPECT_EQ(s.currentRun, c.want.currentRun);
    EXPECT_EQ(s.longestRun, c.want.longestRun);
    EXPECT_EQ(s.lastResults, c.want.lastResults);
  }
}

TEST(StatsTest, TheChartHoldsTheNewestThirtyOldestFirst) {
  std::vector<Record> list;  // newest first: results 100, 99, ... 1
  for (int i = 100; i >= 1; --i) list.push_back(R(E, i));
  const ModeStats s = StatsFor(list, E);
  EXPECT_EQ(s.played, 100);
  EXPECT_EQ(s.best, 100);
  EXPECT_DOUBLE_EQ(s.average, 50.5);
  ASSERT_EQ(s.lastResults.size(), kChartGames);
  EXPECT_EQ(s.lastResults.front(), 71);
  EXPECT_EQ(s.lastResults.back(), 100);
}

TEST(StatsTest, TheLongestRunSpansTheWholeList) {
  std::vector<Record> list(kKeptRecords, R(N, 1));
  const ModeStats s = StatsFor(list, N);
  EXPECT_EQ(s.won, 100);
  EXPECT_EQ(s.currentRun, 100);
  EXPECT_EQ(s.longestRun, 100);
}

}  // namespace
}  // namespace zorvat::records
