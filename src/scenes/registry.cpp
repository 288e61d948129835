#include "scenes/scenes.h"

namespace zorvat::scenes {

void RegisterAll(eng::Engine& engine) {
  engine.RegisterScene("MainPageScene", BuildMainPage);
  engine.RegisterScene("NormalModeScene", [](eng::GameObject& r) { BuildGameScene(r, 1); });
  engine.RegisterScene("ChessModeScene", [](eng::GameObject& r) { BuildGameScene(r, 2); });
  engine.RegisterScene("EndlessModeScene", [](eng::GameObject& r) { BuildGameScene(r, 3); });
  engine.RegisterScene("AchievementScene", BuildAchievementScene);
  engine.RegisterScene("RankingListScene", BuildRankingListScene);
  engine.RegisterScene("RankingHistoryScene", BuildRankingHistoryScene);
}

}  // namespace zorvat::scenes
