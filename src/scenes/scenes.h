#pragma once
#include <string>

#include "engine/engine.h"

namespace zorvat::scenes {

// Registers every scene of the game by name.
void RegisterAll(eng::Engine& engine);

void BuildMainPage(eng::GameObject& root);
// mode 1 "NormalModeScene", 2 "ChessModeScene", 3 "EndlessModeScene".
void BuildGameScene(eng::GameObject& root, int mode);
void BuildAchievementScene(eng::GameObject& root);
// "RecordsScene": the kept 棋谱 and pasted codes.
void BuildRecordsScene(eng::GameObject& root);
// "RankingListScene" and "RankingHistoryScene".
void BuildRankingListScene(eng::GameObject& root);
void BuildRankingHistoryScene(eng::GameObject& root);
void BuildDailyScene(eng::GameObject& root);
// 战绩: the kept games' numbers and chart per mode.
void BuildStatsScene(eng::GameObject& root);
// One message and a 退出 button, for a game that cannot run (another game
// holds its data directory).
void BuildNoticeScene(eng::GameObject& root, const std::string& text);

// Pieces of scenes that several builders share.
// The sound manager with its six clips, on a new child of `parent`.
void AddSoundManager(eng::GameObject* parent);
// The settings component, its set button and "SetPanel", plus the user lines
// and join-us panel, under the screen canvas `canvas` (whose children must
// include "ScorePanel" and "TucaoPanel").
void AddSettingsPanel(eng::GameObject* canvas);

}  // namespace zorvat::scenes
