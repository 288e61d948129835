#include "assets/sounds.h"

#include <condition_variable>
#include <mutex>

#include "assets/generate.h"

// Every sound is synthesised once, on first use, by sound_effects.cpp and
// sound_music.cpp, and kept here.
namespace zorvat::sounds {

namespace {

constexpr int kMusic = 5;
std::mutex mu;
std::condition_variable madeOne;
eng::ClipPtr cache[6];
bool making[6] = {};
bool musicLater = false;

eng::ClipPtr Cached(int slot, eng::ClipPtr (*make)()) {
  std::unique_lock<std::mutex> lock(mu);
  madeOne.wait(lock, [slot] { return cache[slot] || !making[slot]; });
  if (cache[slot]) return cache[slot];
  // Made outside the lock: a screen asking for a click while a worker makes
  // the music does not wait for the music.
  making[slot] = true;
  lock.unlock();
  eng::ClipPtr clip = make();
  lock.lock();
  cache[slot] = clip;
  making[slot] = false;
  madeOne.notify_all();
  return clip;
}

}  // namespace

void MusicMadeLater() {
  std::lock_guard<std::mutex> lock(mu);
  musicLater = true;
}

eng::ClipPtr BgMusicIfMade() {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (musicLater && !cache[kMusic]) return nullptr;
  }
  return BgMusic();
}

eng::ClipPtr Luozi() { return Cached(0, gen::Luozi); }
eng::ClipPtr Huizi() { return Cached(1, gen::Huizi); }
eng::ClipPtr Bianshen() { return Cached(2, gen::Bianshen); }
eng::ClipPtr Click() { return Cached(3, gen::Click); }
eng::ClipPtr Congratulate() { return Cached(4, gen::Congratulate); }
eng::ClipPtr BgMusic() { return Cached(kMusic, gen::BgMusic); }

}  // namespace zorvat::sounds
