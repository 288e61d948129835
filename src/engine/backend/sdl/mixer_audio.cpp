#include "engine/backend/sdl/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng::sdl {
namespace {

int MixVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

#ifndef __EMSCRIPTEN__
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA prints its own lines to stderr when there is no sound card; the game
// reports that once itself. SDL loads ALSA at run time, so do the same.
void QuietAlsa() {
#ifndef __EMSCRIPTEN__  // the browser's audio: no ALSA, and no libraries loaded at run time
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(IgnoreAlsaError);
  // Kept loaded: SDL's own handle to the library shares this one.
#endif
}

}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(Engine& engine, std::string& error) {
  QuietAlsa();
  // SDL counts subsystem starts; take one of our own and give it back.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no audio device: ") + SDL_GetError();
    return nullptr;
  }
  return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(engine));
}

MixerAudioDevice::~MixerAudioDevice() {
  Join();
  FreeChunks();
  // The worker's last answer is never applied now: ask SDL_mixer itself.
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerAudioDevice::OpenVoice() {
  auto it = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.open; });
  const int voice = int(it - voices_.begin());
  if (it == voices_.end()) voices_.emplace_back();
  voices_[voice] = Voice{};
  voices_[voice].open = true;
  if (state_ == State::kOpen) {
    if (Mix_AllocateChannels(-1) < int(voices_.size())) Mix_AllocateChannels(int(voices_.size()) + 4);
    Mix_Volume(voice, MIX_MAX_VOLUME);
  }
  return voice;
}

void MixerAudioDevice::CloseVoice(int voice) {
  if (!Valid(voice)) return;
  Stop(voice);
  voices_[voice].open = false;
}

Mix_Chunk* MixerAudioDevice::ChunkFor(const ClipPtr& clip) {
  if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;
  DropDeadChunks();
  if (clip->samples.empty() || clip->channels <= 0 || clip->sampleRate <= 0) return nullptr;

  Chunk c;
  c.clip = clip;
  const size_t bytes = clip->samples.size() * sizeof(int16_t);
  // SDL_mixer only reads a chunk's samples: one in the device's format plays
  // straight from the clip (the music alone is five megabytes).
  Uint8* samples = reinterpret_cast<Uint8*>(const_cast<int16_t*>(clip->samples.data()));
  if (clip->sampleRate != rate_ || clip->channels != channels_) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels), clip->sampleRate, AUDIO_S16SYS,
                          Uint8(channels_), rate_) < 0)
      return nullptr;
    c.converted.resize(bytes * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(c.converted.data(), samples, bytes);
    cvt.buf = c.converted.data();
    cvt.len = int(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
    c.converted.resize(size_t(cvt.len_cvt));
    samples = c.converted.data();
  }
  const Uint32 length = Uint32(c.converted.empty() ? bytes : c.converted.size());
  c.chunk = Mix_QuickLoad_RAW(samples, length);
  if (!c.chunk) return nullptr;
  Mix_Chunk* out = c.chunk;
  chunks_.emplace(clip.get(), std::move(c));
  return out;
}

void MixerAudioDevice::DropDeadChunks() {
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (it->second.clip.use_count() == 1) {  // nobody else holds the clip
      Mix_FreeChunk(it->second.chunk);  // halts any channel still playing it
      it = chunks_.erase(it);
    } else {
      ++it;
    }
  }
}

void MixerAudioDevice::FreeChunks() {
  // Safe with the device closed: SDL_mixer then has no channel to halt.
  for (auto& [k, c] : chunks_) Mix_FreeChunk(c.chunk);
  chunks_.clear();
}

void MixerAudioDevice::Play(int voice, const ClipPtr& clip, float volume, bool loop) {
  if (!Valid(voice)) return;
  Voice& v = voices_[voice];
  v.volume = volume;
  v.loop = loop;
  v.waiting = nullptr;
  if (state_ == State::kOpen) {
    Start(voice, clip);
    return;
  }
  if (!clip || clip->samples.empty()) return;
  v.waiting = clip;
  // A closing device opens again once it has closed.
  if (state_ == State::kClosed) Switch(true);
}

void MixerAudioDevice::Start(int voice, const ClipPtr& clip) {
  Mix_HaltChannel(voice);
  KeepOpenFor(0);
  if (!clip) return;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  const Voice& v = voices_[voice];
  Mix_Volume(voice, MixVolume(v.volume));
  Mix_PlayChannel(voice, chunk, v.loop ? -1 : 0);
  if (!v.loop) KeepOpenFor(clip->seconds());
}

void MixerAudioDevice::Stop(int voice) {
  if (!Valid(voice)) return;
  voices_[voice].waiting = nullptr;
  if (state_ != State::kOpen) return;
  Mix_HaltChannel(voice);
  KeepOpenFor(0);
}

void MixerAudioDevice::SetVolume(int voice, float volume) {
  if (!Valid(voice)) return;
  voices_[voice].volume = volume;
  if (state_ == State::kOpen) Mix_Volume(voice, MixVolume(volume));
}

bool MixerAudioDevice::IsPlaying(int voice) const {
  if (!Valid(voice)) return false;
  if (state_ == State::kOpen) return Mix_Playing(voice) != 0;
  return voices_[voice].waiting != nullptr;
}

// ------------------------------------------------------------ open and close

void MixerAudioDevice::KeepOpenFor(float seconds) {
  const float now = engine_.time();
  closeAt_ = std::max(closeAt_, now + seconds + kIdleSeconds);
  if (!checkArmed_) ArmIdleCheck(closeAt_ - now);
}

void MixerAudioDevice::ArmIdleCheck(float delay) {
  checkArmed_ = true;
  engine_.Invoke(nullptr, delay, [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) IdleCheck();
  });
}

void MixerAudioDevice::IdleCheck() {
  checkArmed_ = false;
  if (state_ != State::kOpen) return;
  const float now = engine_.time();
  if (now < closeAt_) {
    ArmIdleCheck(closeAt_ - now);
    return;
  }
  bool sounding = false;
  for (int i = 0; i < int(voices_.size()); ++i) {
    if (!voices_[i].open || !Mix_Playing(i)) continue;
    // A loop plays until stopped, and stopping it looks again.
    if (voices_[i].loop) return;
    sounding = true;  // a clip that ends a little after its length said
  }
  if (sounding) KeepOpenFor(0);
  else Switch(false);
}

void MixerAudioDevice::Switch(bool open) {
  Join();
  state_ = open ? State::kOpening : State::kClosing;
#ifdef __EMSCRIPTEN__
  Work();  // the browser's audio belongs to the page's own thread
#else
  // An SDL thread, so that SDL frees what it keeps per thread (its error
  // text) when the thread ends.
  worker_ = SDL_CreateThread(
      [](void* self) {
        static_cast<MixerAudioDevice*>(self)->Work();
        return 0;
      },
      "zorvat-audio-switch", this);
  if (!worker_) Work();  // no thread to be had: late rather than never
#endif
}

void MixerAudioDevice::Work() {
  const bool open = state_ == State::kOpening;  // set before the thread began, unchanged until it ends
  std::string error;
  bool ok = true;
  if (!open) Mix_CloseAudio();
  else if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) ok = false, error = Mix_GetError();
  // The engine outlives the device, whose destructor waits for this thread.
  engine_.Post([this, open, ok, error, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) Switched(open, ok, error);
  });
}

void MixerAudioDevice::Join() {
  if (worker_) SDL_WaitThread(worker_, nullptr);
  worker_ = nullptr;
}

void MixerAudioDevice::Switched(bool open, bool ok, const std::string& error) {
  Join();
  if (!open) {
    state_ = State::kClosed;
    for (const Voice& v : voices_)
      if (v.waiting) return Switch(true);
    return;
  }
  if (!ok) {
    state_ = State::kClosed;
    // Said once until it opens again; the next play tries again.
    if (!failing_) log::Error("no audio device: " + error + "; playing without sound");
    failing_ = true;
    for (Voice& v : voices_) v.waiting = nullptr;
    return;
  }
  failing_ = false;
  state_ = State::kOpen;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (rate != rate_ || channels != channels_) FreeChunks();  // made for another format
  rate_ = rate;
  channels_ = channels;
  // A new device has SDL_mixer's default channels at full volume.
  Mix_AllocateChannels(std::max(8, int(voices_.size()) + 4));
  for (int i = 0; i < int(voices_.size()); ++i) Mix_Volume(i, MixVolume(voices_[i].volume));
  KeepOpenFor(0);
  for (int i = 0; i < int(voices_.size()); ++i)
    if (ClipPtr clip = std::move(voices_[i].waiting)) Start(i, clip);
}

}  // namespace eng::sdl
