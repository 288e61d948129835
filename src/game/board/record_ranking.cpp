// The ranking submission lands with the online client; until then the
// button only says so in the log. Kept in its own file so it can be replaced
// without touching the controller.
#include "engine/log.h"
#include "game/board/game_controller.h"

namespace zorvat {

void GameController::ClickRecordRankingListButton() {
  eng::log::Info("ranking submission is not available yet (best score " + std::to_string(bestScore) + ")");
}

}  // namespace zorvat
