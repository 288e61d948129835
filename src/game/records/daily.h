#pragma once
// 每日一局: one chess-mode board per date, the same for every player. The
// date is read in China Standard Time, UTC+8 all year (China keeps no
// daylight saving time), so the day turns at 16:00 UTC for everyone.
#include <cstdint>
#include <string>

namespace zorvat::records {

inline constexpr int64_t kChinaOffsetSeconds = 8 * 3600;

struct Date {
  int year = 1970, month = 1, day = 1;
  friend bool operator==(Date, Date) = default;
};

// The date in China Standard Time at `utcSeconds` (seconds since 1970 UTC).
Date ChinaDate(int64_t utcSeconds);
// "2026-12-25": the day's name in the ranking and on screen.
std::string DateText(Date d);

// The daily game's seed. Every player's copy must agree, so it is fixed
// for good: changing it splits the players of a day.
uint64_t DailySeed(Date d);

}  // namespace zorvat::records
