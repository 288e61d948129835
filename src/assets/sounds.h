#pragma once
#include "engine/audio.h"

// Synthesised sounds, made once on first use and cached. 44.1 kHz stereo.
namespace zorvat::sounds {

eng::ClipPtr Luozi();         // wooden click: a piece lands
eng::ClipPtr Huizi();         // soft whoosh: a piece goes back
eng::ClipPtr Bianshen();      // rising shimmer: promotion or level-up
eng::ClipPtr Click();         // short tick: buttons
eng::ClipPtr Congratulate();  // bright fanfare
eng::ClipPtr BgMusic();       // calm pentatonic plucked-string loop, 30 s or more, seamless

}  // namespace zorvat::sounds
