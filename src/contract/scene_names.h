#pragma once

// The scenes by name: what the registry registers, what buttons load and what
// --scene accepts.
namespace zorvat::scene {

inline constexpr const char* kMainPage = "MainPageScene";
inline constexpr const char* kNormalMode = "NormalModeScene";
inline constexpr const char* kChessMode = "ChessModeScene";
inline constexpr const char* kEndlessMode = "EndlessModeScene";
inline constexpr const char* kAchievement = "AchievementScene";
inline constexpr const char* kRankingList = "RankingListScene";
inline constexpr const char* kRankingHistory = "RankingHistoryScene";
inline constexpr const char* kDaily = "DailyScene";      // 每日一局
inline constexpr const char* kRecords = "RecordsScene";  // 棋谱
inline constexpr const char* kStats = "StatsScene";      // 战绩

// The game scene of mode 1, 2 or 3; null for any other mode.
constexpr const char* ForMode(int mode) {
  return mode == 1 ? kNormalMode : mode == 2 ? kChessMode : mode == 3 ? kEndlessMode : nullptr;
}

}  // namespace zorvat::scene
