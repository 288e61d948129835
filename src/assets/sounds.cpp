#include "assets/sounds.h"

#include <mutex>

#include "assets/generate.h"

// Every sound is synthesised once, on first use, by sound_effects.cpp and
// sound_music.cpp, and kept here.
namespace zorvat::sounds {

namespace {

eng::ClipPtr Cached(int slot, eng::ClipPtr (*make)()) {
  static std::mutex mu;
  static eng::ClipPtr cache[6];
  std::lock_guard<std::mutex> lock(mu);
  if (!cache[slot]) cache[slot] = make();
  return cache[slot];
}

}  // namespace

eng::ClipPtr Luozi() { return Cached(0, gen::Luozi); }
eng::ClipPtr Huizi() { return Cached(1, gen::Huizi); }
eng::ClipPtr Bianshen() { return Cached(2, gen::Bianshen); }
eng::ClipPtr Click() { return Cached(3, gen::Click); }
eng::ClipPtr Congratulate() { return Cached(4, gen::Congratulate); }
eng::ClipPtr BgMusic() { return Cached(5, gen::BgMusic); }

}  // namespace zorvat::sounds
