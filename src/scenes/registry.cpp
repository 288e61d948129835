/*
 * Binds each scene name to the builder that fills its root object.
 */
#include "scenes/scenes.h"

#include "contract/scene_names.h"
#include "game/board/modes.h"

namespace zorvat::scenes {

// A mode without a scene name is skipped. The game scenes share one builder, so each lambda keeps
// its own copy of the mode number for when it is called later.
void RegisterAll(eng::Engine& engine) {
  engine.RegisterScene(scene::kMainPage, BuildMainPage);
  // One game scene per row of the modes' table.
  for (const ModeRow& m : Modes())
    if (const char* name = scene::ForMode(m.number()))
      engine.RegisterScene(name, [n = m.number()](eng::GameObject& r) { BuildGameScene(r, n); });
  engine.RegisterScene(scene::kAchievement, BuildAchievementScene);
  engine.RegisterScene(scene::kRankingList, BuildRankingListScene);
  engine.RegisterScene(scene::kRankingHistory, BuildRankingHistoryScene);
  engine.RegisterScene(scene::kDaily, BuildDailyScene);
  engine.RegisterScene(scene::kStats, BuildStatsScene);
  engine.RegisterScene(scene::kRecords, BuildRecordsScene);
}

}  // namespace zorvat::scenes
