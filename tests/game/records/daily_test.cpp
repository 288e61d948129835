// The daily game's date and seed: one board per date in China Standard
// Time, the same for every player.
#include "game/records/daily.h"

#include <gtest/gtest.h>

#include <set>

#include "game/records/daily_attempt.h"
#include "game/records/replay.h"

namespace zorvat::records {
namespace {

TEST(DailyTest, TheDateTurnsAtMidnightInChina) {
  const struct {
    int64_t utc;
    const char* when;  // UTC
    Date date;
  } cases[] = {
      {1798214399, "2026-12-25 15:59:59", {2026, 12, 25}},
      {1798214400, "2026-12-25 16:00:00", {2026, 12, 26}},
      {1798732800, "2026-12-31 16:00:00", {2027, 1, 1}},
      {1835366399, "2028-02-28 15:59:59", {2028, 2, 28}},
      {1835366400, "2028-02-28 16:00:00", {2028, 2, 29}},
      {1835452799, "2028-02-29 15:59:59", {2028, 2, 29}},
      {1835452800, "2028-02-29 16:00:00", {2028, 3, 1}},
      {951753600, "2000-02-28 16:00:00", {2000, 2, 29}},   // divisible by 400: a leap year
      {4107513600, "2100-02-28 16:00:00", {2100, 3, 1}},  // by 100 only: none
      {-28801, "1969-12-31 15:59:59", {1969, 12, 31}},
      {-28800, "1969-12-31 16:00:00", {1970, 1, 1}},
  };
  for (const auto& c : cases) {
    const Date d = ChinaDate(c.utc);
    EXPECT_EQ(d, c.date) << c.when << " UTC gave " << DateText(d);
  }
  EXPECT_EQ(DateText({2028, 2, 29}), "2028-02-29");
}

TEST(DailyTest, OneSeedPerDate) {
  // The whole Chinese day shares one board, 16:00 UTC to 15:59:59 UTC.
  const int64_t dayStart = 1798214400;  // 2026-12-26 00:00 in China
  for (int64_t t : {dayStart, dayStart + 1, dayStart + 12 * 3600, dayStart + 86399})
    EXPECT_EQ(DailySeed(ChinaDate(t)), DailySeed({2026, 12, 26}));
  EXPECT_NE(DailySeed(ChinaDate(dayStart - 1)), DailySeed(ChinaDate(dayStart)));

  std::set<uint64_t> seeds;
  int days = 0;
  for (int64_t t = 1798214400; t < 1798214400 + 3660LL * 86400; t += 86400, ++days) seeds.insert(DailySeed(ChinaDate(t)));
  EXPECT_EQ(seeds.size(), size_t(days));

  // Pinned: every player's copy must agree, so a change here splits them.
  EXPECT_EQ(DailySeed({2026, 12, 25}), 16178926970836024243ULL);
  EXPECT_EQ(DailySeed({2028, 2, 29}), 15013731612230722788ULL);
  EXPECT_EQ(DailySeed({1970, 1, 1}), 16294208416658607535ULL);
}

TEST(DailyTest, NeighbouringDaysGetDifferentBoards) {
  std::set<std::vector<int>> boards;
  for (int day = 1; day <= 31; ++day) {
    const solver::Position p = OpeningBoard(solver::Mode::kChess, DailySeed({2027, 1, day}));
    std::vector<int> promoted;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (p.cells[x][y].kind > rules::kZu) promoted.push_back(p.cells[x][y].kind * 100 + x * 10 + y);
    EXPECT_EQ(promoted.size(), 3u);
    boards.insert(promoted);
  }
  EXPECT_GE(boards.size(), 30u);
}

TEST(DailyTest, AResultIsTimedOnTheSameClockAsItsDay) {
  EXPECT_EQ(ChinaTimeText(1798214399), "2026-12-25 23:59:59");
  EXPECT_EQ(ChinaTimeText(1798214400), "2026-12-26 00:00:00");
  EXPECT_EQ(ChinaTimeText(-28801), "1969-12-31 23:59:59");
}

TEST(DailyTest, TheStoredResultReadsBackWholeOrNotAtAll) {
  const DailyResult r{"2026-12-25", 3, 40, Ending::kGivenUp, 1798164000, "B2x-_9"};
  EXPECT_EQ(DecodeDailyResult(EncodeDailyResult(r)), r);
  const DailyResult noCode{"2026-12-25", 1, 0, Ending::kOnePiece, 1798164000, ""};
  EXPECT_EQ(DecodeDailyResult(EncodeDailyResult(noCode)), noCode);
  for (const char* damaged : {
           "",
           "2026-12-25 3 40 2 1798164000",             // a part missing
           "2026-12-25 3 40 2 1798164000 B2 more",     // one too many
           "2026-1-25 3 40 2 1798164000 B2",           // not a day
           "2026-12-25 -1 40 2 1798164000 B2",         // pieces below none
           "2026-12-25 34 40 2 1798164000 B2",         // more than the board holds
           "2026-12-25 3 40 7 1798164000 B2",          // no such ending
           "2026-12-25 3 4x 2 1798164000 B2",          // not a number
           "2026-12-25 3 99999999999 2 1798164000 B2"  // past an int
       })
    EXPECT_EQ(DecodeDailyResult(damaged), std::nullopt) << damaged;
}

}  // namespace
}  // namespace zorvat::records
