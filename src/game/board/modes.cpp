/*
 * One constant row per mode, found by the mode's number; the board's transitions, the pieces, the
 * keyboard and the adviser's line branch on its fields. `lines` points to a member, so a row can
 * name one of the controller's lists without having a controller.
 */
#include "game/board/modes.h"

#include "game/board/game_controller.h"

namespace zorvat {
namespace {

// The flags depend on each other: refills and promotions draw at random during play, so the row
// that has them is the one without undo.
const ModeRow kModes[] = {
    {.mode = solver::Mode::kNormal, .title = "普通模式", .lines = &GameController::tucaoMode1,
     .promotedAtStart = false, .startTokens = 0, .refill = false, .countsKills = false, .undo = true,
     .infoPanel = false, .tokenKey = false, .adviserToRefill = false, .ranking = false},
    {.mode = solver::Mode::kChess, .title = "象棋模式", .lines = &GameController::tucaoMode2,
     .promotedAtStart = true, .startTokens = 0, .refill = false, .countsKills = false, .undo = true,
     .infoPanel = false, .tokenKey = false, .adviserToRefill = false, .ranking = false},
    {.mode = solver::Mode::kEndless, .title = "无尽模式", .lines = &GameController::tucaoMode3,
     .promotedAtStart = false, .startTokens = 2, .refill = true, .countsKills = true, .undo = false,
     .infoPanel = true, .tokenKey = true, .adviserToRefill = true, .ranking = true},
};

}  // namespace

std::span<const ModeRow> Modes() { return kModes; }

const ModeRow* FindMode(int number) {
  for (const ModeRow& m : kModes)
    if (m.number() == number) return &m;
  return nullptr;
}

}  // namespace zorvat
