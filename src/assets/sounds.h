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

// Each sound by its place; Make(s) is the function above of that name.
enum class Sound { kLuozi, kHuizi, kBianshen, kClick, kCongratulate, kMusic };
eng::ClipPtr Make(Sound s);

// The game makes its sounds on workers, the effects while its first screen
// opens and the music, which takes as long as every picture together, after
// its first frame. Once MadeLater() has been called, IfMade(s) is null until
// s exists, and a screen starts without it; until then IfMade(s) is Make(s).
void MadeLater();
eng::ClipPtr IfMade(Sound s);

}  // namespace zorvat::sounds
