#include "scenes/scenes.h"

#include "contract/scene_names.h"

namespace zorvat::scenes {

void RegisterAll(eng::Engine& engine) {
  engine.RegisterScene(scene::kMainPage, BuildMainPage);
  engine.RegisterScene(scene::kNormalMode, [](eng::GameObject& r) { BuildGameScene(r, 1); });
  engine.RegisterScene(scene::kChessMode, [](eng::GameObject& r) { BuildGameScene(r, 2); });
  engine.RegisterScene(scene::kEndlessMode, [](eng::GameObject& r) { BuildGameScene(r, 3); });
  engine.RegisterScene(scene::kAchievement, BuildAchievementScene);
  engine.RegisterScene(scene::kRankingList, BuildRankingListScene);
  engine.RegisterScene(scene::kRankingHistory, BuildRankingHistoryScene);
}

}  // namespace zorvat::scenes
