#pragma once
#include "engine/prefs.h"

namespace zorvat {

// What the adviser says when the store cannot keep what the game writes,
// and when it can again.
const char* StoreTroubleLine(eng::Prefs::Trouble t);

// From now on the running game's commentary line tells the player about the
// store's trouble (once per run of failures), shown even where the player
// hid the commentary panel: a lost record is worth the interruption.
void ListenToTheStore(eng::Prefs& prefs);

}  // namespace zorvat
