#pragma once
// Kept games for the screens that read the stored list.
#include "game/records/game_log.h"

namespace zorvat::testing {

// A record the store accepts, with `result` and how it ended: in the piece
// modes one kill per piece gone (a win at one piece), in the endless mode
// the score of one step.
inline records::Record KeptGame(solver::Mode mode, int result, records::Ending e = records::Ending::kNoMove) {
  records::Record r;
  r.game.mode = mode;
  r.date = 1798214400;
  if (mode == solver::Mode::kEndless) {
    r.game.steps = {records::Step::VideoToken()};
  } else {
    r.game.steps.resize(size_t(32 - result), records::Step::Jump({{3, 1}, {3, 3}, {3, 2}}));
    if (result == 1) e = records::Ending::kOnePiece;
  }
  r.result = result;
  r.ending = e;
  return r;
}

}  // namespace zorvat::testing
