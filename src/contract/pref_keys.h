#pragma once
#include <string>

// The preference store's keys. Stored by players: never rename one.
namespace zorvat::prefkey {

// Best score of mode 1, 2 or 3: "BS1", "BS2", "BS3".
inline std::string BestScore(int mode) { return "BS" + std::to_string(mode); }

// The unfinished game of mode 1, 2 or 3, as text: "KeptGame1" and so on.
inline std::string KeptGame(int mode) { return "KeptGame" + std::to_string(mode); }
// Beside it, how that game began: its share code, so its end is a record.
inline std::string KeptGameLog(int mode) { return "KeptGameLog" + std::to_string(mode); }

// The endless best as last sent to the ranking, and when (seconds since
// 1970): the record button is offered while the stored best is above it.
inline constexpr const char* kRankingSentScore = "RankingSentScore";
inline constexpr const char* kRankingSentTime = "RankingSentTime";

// The four switches: 0 or absent is on, -1 off.
inline constexpr const char* kBGMusicSwitch = "BGMusicSwitch";
inline constexpr const char* kSoundEffectSwitch = "SoundEffectSwitch";
inline constexpr const char* kScorePanelSwitch = "ScorePanelSwitch";
inline constexpr const char* kTucaoPanelSwitch = "TucaoPanelSwitch";

// Achievement 1 to 12, 1 once earned.
inline constexpr const char* kAchievements[12] = {
    "Achievement1Button", "Achievement2Button", "Achievement3Button",  "Achievement4Button",
    "Achievement5Button", "Achievement6Button", "Achievement7Button",  "Achievement8Button",
    "Achievement9Button", "Achievement10Button", "Achievement11Button", "Achievement12Button",
};
constexpr const char* Achievement(int index) { return index >= 1 && index <= 12 ? kAchievements[index - 1] : ""; }

// The newest finished games (棋谱), as text; a damaged list is copied to the
// second key before a new one is written.
inline constexpr const char* kGameRecords = "GameRecords";
inline constexpr const char* kGameRecordsDamaged = "GameRecordsDamaged";

// 每日一局: the date ("2026-12-25") whose ranked attempt has begun; that
// attempt's result once it ended; a result not yet in the daily ranking.
inline constexpr const char* kDailyRankedDay = "DailyRankedDay";
inline constexpr const char* kDailyResult = "DailyResult";
inline constexpr const char* kDailyUnsent = "DailyUnsent";

}  // namespace zorvat::prefkey
