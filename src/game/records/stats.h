#pragma once
// 战绩: what a player's kept games say about one mode, read off the list.
#include <optional>
#include <span>
#include <vector>

#include "game/records/game_log.h"

namespace zorvat::records {

inline constexpr size_t kChartGames = 30;

struct ModeStats {
  int played = 0;
  int won = 0;                 // one piece left
  std::optional<int> best;     // fewest pieces left; the highest score in the endless mode
  double average = 0;          // of the results; 0 with no game
  int currentRun = 0;          // wins in a row up to the newest game
  int longestRun = 0;
  std::vector<int> lastResults;  // the newest 30 games' results, oldest first, for the chart
  friend bool operator==(const ModeStats&, const ModeStats&) = default;
};

// `newestFirst` as the store keeps it; games of other modes are skipped.
ModeStats StatsFor(std::span<const Record> newestFirst, solver::Mode mode);

}  // namespace zorvat::records
