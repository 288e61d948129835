#pragma once
// 每日一局's ranking: one record a player a day in its own collection,
// fewest pieces left first, then the higher score, then the earlier time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/records/daily_attempt.h"

namespace zorvat::online {

// One record of the daily ranking.
struct DailyEntry {
  std::string nickname;
  std::string userid;
  std::string day;   // "2026-12-25": a day's ranking lists only its own
  int left = 0;      // pieces left
  int score = 0;
  std::string time;  // "2026-12-25 20:13:05", China Standard Time
  friend bool operator==(const DailyEntry&, const DailyEntry&) = default;
};
// Lenient like the other records' readers; raises for a text that is not
// a JSON object.
DailyEntry ParseDailyEntry(const std::string& text);

std::string DailyAddCommand(const DailyEntry& e);
std::string DailyOwnCommand(const std::string& userid, const std::string& day);
std::string DailyTopCommand(const std::string& day);
// The counts whose sum is how many records of `e`'s day rank before it.
std::vector<std::string> DailyAheadCommands(const DailyEntry& e);

// Adds `e`, then removes the player's older records of that day by _id
// (online/score_submission.h). Cloud worker only.
void SubmitDaily(const DailyEntry& e);

// The player's record of `day` (the newest when a half-done submission left
// two; the others are noted as stale) and its place, 1 for the best; null
// when the player has none that day. Cloud worker only.
struct DailyPlace {
  DailyEntry entry;
  int place = 0;
};
std::optional<DailyPlace> FindDailyPlace(const std::string& userid, const std::string& day);

// A ranked result not yet in the ranking, kept in the preference store
// until the service took it; who sends it is read at the time of sending.
void KeepUnsentDaily(eng::Prefs& prefs, const records::DailyResult& r);
std::optional<DailyEntry> UnsentDaily(const eng::Prefs& prefs);

// What became of sending the unsent result.
enum class SendOutcome { kNothing, kSent, kNotLoggedIn, kFailed };
// Sends the unsent result for the logged-in player on the cloud queue; on
// success it is forgotten (unless a newer one came meanwhile). `done` runs
// on the main thread, also when the caller's scene is gone: it guards what
// it touches. kNothing and kNotLoggedIn are answered at once.
void SendUnsentDaily(std::function<void(SendOutcome, const std::string& why)> done);

// The lines the daily game and screen say.
inline constexpr const char* kDailySent = "启禀主公，今日挑战的成绩已登上每日排行";
inline constexpr const char* kDailySendFailed = "启禀主公，今日成绩暂未提交成功，打开每日一局时会再试";
inline constexpr const char* kDailyNeedsLogin = "启禀主公，登录游戏平台账号后，今日成绩会在每日一局中提交";

// On the game scene of the chess mode: when the game is the day's board,
// the first game of the day is ranked (marked at once), later ones are
// practice, said so in the title and the commentary; the ranked game's end
// (and each later end of it) is kept and submitted.
class DailyGame : public eng::Component {
 public:
  eng::Handle<eng::Label> title;

  void Awake() override;
  bool daily() const { return bool(state_); }
  bool ranked() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace zorvat::online
