/*
 * Keeps the once-a-day rule in two preference entries: the day whose ranked game was begun, and
 * the latest result of that game. Beginning a day's game writes the first and clears the second. A
 * result is stored as one line and comes back only if that line passes its checks and names the
 * day asked for. The current time comes from a clock that can be replaced.
 */
#include "game/records/daily_attempt.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

#include "contract/pref_keys.h"
#include "engine/prefs.h"
#include "engine/strings.h"

namespace zorvat::records {
namespace {

std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}

template <class T>
bool Number(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The number must fill the field: "12x" parses as 12 but stops short of the end, so it fails.
  return ec == std::errc() && end == s.data() + s.size();
}

// Checks the shape only, so 2026-99-99 passes here; DailyResultOf still compares the text with the
// wanted day.
bool IsDayText(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

int64_t DailyNow() { return Clock() ? Clock()() : int64_t(std::time(nullptr)); }

void SetDailyClock(std::function<int64_t()> now) { Clock() = std::move(now); }

std::string ChinaTimeText(int64_t utc) {
  const int64_t local = utc + kChinaOffsetSeconds;
  // The second modulo lifts times before 1970: a local time of -1 becomes 86399, shown as
  // 23:59:59, which fits the earlier day ChinaDate gets by floor division.
  const int64_t secs = ((local % 86400) + 86400) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
  return DateText(ChinaDate(utc)) + buf;
}

bool RankedOpen(const eng::Prefs& prefs, Date day) {
  return prefs.GetText(prefkey::kDailyRankedDay) != DateText(day);
}

bool BeginDailyGame(eng::Prefs& prefs, Date day) {
  // A second call for the same day stops here and writes nothing, so the ranked game's result
  // survives practice games.
  if (!RankedOpen(prefs, day)) return false;
  prefs.BeginBatch();
  prefs.SetText(prefkey::kDailyRankedDay, DateText(day));
  prefs.DeleteKey(prefkey::kDailyResult);  // an older day's
  prefs.EndBatch();
  return true;
}

// "day left score ending date code": the code is URL-safe, so no blank.
std::string EncodeDailyResult(const DailyResult& r) {
  return r.day + ' ' + std::to_string(r.left) + ' ' + std::to_string(r.score) + ' ' +
         std::to_string(int(r.ending)) + ' ' + std::to_string(r.date) + ' ' + r.code;
}

std::optional<DailyResult> DecodeDailyResult(const std::string& text) {
  const std::vector<std::string_view> parts = eng::Split(text, ' ');
  if (parts.size() != 6 || !IsDayText(parts[0])) return std::nullopt;
  DailyResult r;
  r.day = std::string(parts[0]);
  int ending = 0;
  if (!Number(parts[1], r.left) || !Number(parts[2], r.score) || !Number(parts[3], ending) ||
      !Number(parts[4], r.date))
    return std::nullopt;
  // The ending is checked while still an int, so an unknown number never becomes an Ending.
  if (r.left < 0 || r.left > 33 || r.score < 0 || r.score > kMaxScore || ending < 0 ||
      ending > int(Ending::kGivenUp))
    return std::nullopt;
  r.ending = Ending(ending);
  r.code = std::string(parts[5]);
  if (r.code.size() > 4 * kMaxSteps) return std::nullopt;
  return r;
}

bool KeepDailyResult(eng::Prefs& prefs, const DailyResult& r) {
  return prefs.SetText(prefkey::kDailyResult, EncodeDailyResult(r));
}

std::optional<DailyResult> DailyResultOf(const eng::Prefs& prefs, Date day) {
  auto r = DecodeDailyResult(prefs.GetText(prefkey::kDailyResult));
  if (!r || r->day != DateText(day)) return std::nullopt;
  return r;
}

}  // namespace zorvat::records
