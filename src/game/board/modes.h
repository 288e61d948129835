#pragma once
#include <span>
#include <string>
#include <vector>

#include "game/solver/adviser.h"

// One row per mode: everything that makes one mode differ from another is
// read from here, so a new mode is a new row (plus its scene and texts).
namespace zorvat {

class GameController;

struct ModeRow {
  solver::Mode mode;   // the one type; its number names scenes, keys and kept games
  const char* title;   // the scene's title
  // The controller's commentary lines for a soldier picked up in this mode.
  std::vector<std::string> GameController::*lines;
  bool promotedAtStart;  // three promoted pieces stand among the soldiers
  int startTokens;       // 点将令 in their slots at the start; 0: no tokens at all
  bool refill;           // refills when few pieces are left
  bool countsKills;      // kill counts, levels, a soldier promoted at its third kill
  bool undo;             // 悔棋 and 重做: nothing a move does is drawn at random
  bool infoPanel;        // a held piece shows its information panel
  bool tokenKey;         // T takes the first token
  bool adviserToRefill;  // the adviser looks ahead only to the next refill
  bool ranking;          // a best of 20 or more may go to the online ranking

  int number() const { return static_cast<int>(mode); }
  bool tokens() const { return startTokens > 0; }
  // Pieces other than soldiers can stand on its board.
  bool promotedKinds() const { return promotedAtStart || countsKills || tokens(); }
};

std::span<const ModeRow> Modes();
// The row of mode `number` (1, 2, 3), or null for a number no mode has.
const ModeRow* FindMode(int number);

}  // namespace zorvat
