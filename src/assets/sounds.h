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

// The music takes as long to make as every picture together, so the game
// makes it on a worker after its first frame: once MusicMadeLater() has been
// called, BgMusicIfMade() is null until the music exists, and a screen starts
// without it. Until then BgMusicIfMade() is BgMusic().
void MusicMadeLater();
eng::ClipPtr BgMusicIfMade();

}  // namespace zorvat::sounds
