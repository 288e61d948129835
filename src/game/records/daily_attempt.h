#pragma once
// The once-a-day rule of 每日一局: the first game begun on a day's board is
// that day's ranked attempt, however it ends (given up, left, restarted);
// every later game that day is practice. Both live in the preference store,
// so a restart of the program gives no second ranked try.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/records/daily.h"
#include "game/records/game_log.h"

namespace eng {
class Prefs;
}

namespace zorvat::records {

// Now, in seconds since 1970 UTC: the system clock unless a test set one.
int64_t DailyNow();
void SetDailyClock(std::function<int64_t()> now);  // null: the system clock again

// "2026-12-25 20:13:05" in China Standard Time: when a daily result was
// reached, on the same clock as its date.
std::string ChinaTimeText(int64_t utcSeconds);

// Whether `day`'s ranked attempt has not begun yet.
bool RankedOpen(const eng::Prefs& prefs, Date day);
// A game on `day`'s board begins: true when it is the ranked attempt, which
// is then marked as begun before anything else happens.
bool BeginDailyGame(eng::Prefs& prefs, Date day);

// How the ranked attempt ended (its latest end: undone and played on, the
// later end replaces the earlier).
struct DailyResult {
  std::string day;   // DateText
  int left = 0;      // pieces left: fewer is better
  int score = 0;     // the game's score: the higher breaks a tie
  Ending ending = Ending::kNoMove;
  int64_t date = 0;  // seconds since 1970 UTC
  std::string code;  // its 棋谱 as a share code
  friend bool operator==(const DailyResult&, const DailyResult&) = default;
};
bool KeepDailyResult(eng::Prefs& prefs, const DailyResult& r);
// The stored result of `day`'s ranked attempt; null when there is none (the
// attempt not ended, another day's, or a damaged entry).
std::optional<DailyResult> DailyResultOf(const eng::Prefs& prefs, Date day);

// The stored form, one line; exposed for the tests of damaged entries.
std::string EncodeDailyResult(const DailyResult& r);
std::optional<DailyResult> DecodeDailyResult(const std::string& text);

}  // namespace zorvat::records
