#include "engine/backend/sdl/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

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

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(std::string& error) {
  QuietAlsa();
  // SDL counts subsystem starts; take one of our own and give it back.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no audio device: ") + SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    error = std::string("no audio device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  Mix_AllocateChannels(8);
  return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(rate, channels));
}

MixerAudioDevice::~MixerAudioDevice() {
  Mix_HaltChannel(-1);
  for (auto& [k, c] : chunks_) Mix_FreeChunk(c.chunk);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerAudioDevice::OpenVoice() {
  auto it = std::find(open_.begin(), open_.end(), false);
  int voice = int(it - open_.begin());
  if (it == open_.end()) open_.push_back(true);
  else *it = true;
  if (Mix_AllocateChannels(-1) < int(open_.size())) Mix_AllocateChannels(int(open_.size()) + 4);
  Mix_Volume(voice, MIX_MAX_VOLUME);
  return voice;
}

void MixerAudioDevice::CloseVoice(int voice) {
  if (!Valid(voice)) return;
  Mix_HaltChannel(voice);
  open_[voice] = false;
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

void MixerAudioDevice::Play(int voice, const ClipPtr& clip, float volume, bool loop) {
  if (!Valid(voice)) return;
  Mix_HaltChannel(voice);
  if (!clip) return;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  Mix_Volume(voice, MixVolume(volume));
  Mix_PlayChannel(voice, chunk, loop ? -1 : 0);
}

void MixerAudioDevice::Stop(int voice) {
  if (Valid(voice)) Mix_HaltChannel(voice);
}

void MixerAudioDevice::SetVolume(int voice, float volume) {
  if (Valid(voice)) Mix_Volume(voice, MixVolume(volume));
}

bool MixerAudioDevice::IsPlaying(int voice) const { return Valid(voice) && Mix_Playing(voice) != 0; }

}  // namespace eng::sdl
