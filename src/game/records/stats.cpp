/*
 * Reads one mode's figures off the record list in a single pass from oldest to newest, so that
 * winning runs and chart results build up in order of play.
 */
#include "game/records/stats.h"

#include <algorithm>

namespace zorvat::records {

ModeStats StatsFor(std::span<const Record> newestFirst, solver::Mode mode) {
  ModeStats s;
  const bool higherIsBetter = mode == solver::Mode::kEndless;
  long long sum = 0;
  int run = 0;
  // Oldest first is the chart's order: walk the list backwards.
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    const Record& r = *it;
    if (r.game.mode != mode) continue;
    ++s.played;
    sum += r.result;
    if (!s.best || (higherIsBetter ? r.result > *s.best : r.result < *s.best)) s.best = r.result;
    const bool won = r.ending == Ending::kOnePiece;
    s.won += won;
    // Win, win, loss, win leaves a longest run of 2 and a current run of 1.
    run = won ? run + 1 : 0;
    s.longestRun = std::max(s.longestRun, run);
    s.lastResults.push_back(r.result);
  }
  s.currentRun = run;  // the run that reaches the newest game
  if (s.played > 0) s.average = double(sum) / s.played;
  // With 32 results the two oldest go.
  if (s.lastResults.size() > kChartGames)
    s.lastResults.erase(s.lastResults.begin(), s.lastResults.end() - kChartGames);
  return s;
}

}  // namespace zorvat::records
