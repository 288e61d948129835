#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio.h"

struct Mix_Chunk;
struct SDL_Thread;

namespace eng {
class Engine;
}

namespace eng::sdl {

// Voices are SDL_mixer channels; each clip becomes one chunk, made on its
// first play and kept while someone besides the mixer holds the clip.
//
// SDL's audio thread wakes every buffer to play silence even when paused, so
// the device is open only while something sounds: it opens at the first play
// and closes once nothing has played for kIdleSeconds. Opening and closing
// block for tens of milliseconds, so a worker thread does them; what is asked
// meanwhile waits and is played once the device is open.
class MixerAudioDevice : public AudioDevice {
 public:
  static constexpr float kIdleSeconds = 1.5f;

  // Starts SDL's audio (the device itself opens at the first play). Null when
  // there is no audio driver; `error` then says why. `engine` outlives it.
  static std::unique_ptr<MixerAudioDevice> Open(Engine& engine, std::string& error);
  ~MixerAudioDevice() override;

  int OpenVoice() override;
  void CloseVoice(int voice) override;
  void Play(int voice, const ClipPtr& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  // Also true for a sound waiting for the device to open.
  bool IsPlaying(int voice) const override;

  size_t cachedChunks() const { return chunks_.size(); }
  // Open as far as the main thread knows: the worker's answer has come.
  bool deviceOpen() const { return state_ == State::kOpen; }

 private:
  explicit MixerAudioDevice(Engine& engine) : engine_(engine) {}
  enum class State { kClosed, kOpening, kOpen, kClosing };
  struct Voice {
    bool open = false;
    float volume = 1.0f;
    bool loop = false;
    ClipPtr waiting;  // asked for while the device was not open
  };
  struct Chunk {
    // Held, so that a chunk playing the clip's own samples never outlives them.
    ClipPtr clip;
    std::vector<uint8_t> converted;  // only for a clip not in the device's format
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* ChunkFor(const ClipPtr& clip);
  void DropDeadChunks();
  void FreeChunks();
  bool Valid(int voice) const { return voice >= 0 && voice < int(voices_.size()) && voices_[voice].open; }

  // Main thread, device open.
  void Start(int voice, const ClipPtr& clip);
  void KeepOpenFor(float seconds);
  void ArmIdleCheck(float delay);
  void IdleCheck();
  // Hands the device to the worker to open or close it; Switched() runs on
  // the main thread when it is done.
  void Switch(bool open);
  void Work();  // on the worker
  void Switched(bool open, bool ok, const std::string& error);
  void Join();

  Engine& engine_;
  State state_ = State::kClosed;
  SDL_Thread* worker_ = nullptr;
  // Read by posted calls and timers, which may outlive the device.
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  bool failing_ = false;     // the last open failed and was reported
  bool checkArmed_ = false;  // an idle check is waiting on the engine's clock
  float closeAt_ = 0;        // game time from which the device may close
  int rate_ = 0;
  int channels_ = 0;
  std::vector<Voice> voices_;
  std::unordered_map<const AudioClip*, Chunk> chunks_;
};

}  // namespace eng::sdl
