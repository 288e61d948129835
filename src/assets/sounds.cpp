#include "assets/sounds.h"

#include <condition_variable>
#include <mutex>

#include "assets/generate.h"

// Every sound is synthesised once, on first use, by sound_effects.cpp and
// sound_music.cpp, and kept here.
namespace zorvat::sounds {

namespace {

std::mutex mu;
std::condition_variable madeOne;
eng::ClipPtr cache[6];
bool making[6] = {};
bool later = false;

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

eng::ClipPtr Luozi() { return Cached(int(Sound::kLuozi), gen::Luozi); }
eng::ClipPtr Huizi() { return Cached(int(Sound::kHuizi), gen::Huizi); }
eng::ClipPtr Bianshen() { return Cached(int(Sound::kBianshen), gen::Bianshen); }
eng::ClipPtr Click() { return Cached(int(Sound::kClick), gen::Click); }
eng::ClipPtr Congratulate() { return Cached(int(Sound::kCongratulate), gen::Congratulate); }
eng::ClipPtr BgMusic() { return Cached(int(Sound::kMusic), gen::BgMusic); }

eng::ClipPtr Make(Sound s) {
  static eng::ClipPtr (*const kMake[])() = {Luozi, Huizi, Bianshen, Click, Congratulate, BgMusic};
  return kMake[int(s)]();
}

void MadeLater() {
  std::lock_guard<std::mutex> lock(mu);
  later = true;
}

eng::ClipPtr IfMade(Sound s) {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (later && !cache[int(s)]) return nullptr;
  }
  return Make(s);
}

}  // namespace zorvat::sounds
