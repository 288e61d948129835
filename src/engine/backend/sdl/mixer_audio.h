#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio.h"

struct Mix_Chunk;

namespace eng::sdl {

// Voices are SDL_mixer channels; each clip becomes one chunk, made on its
// first play and kept while someone besides the mixer holds the clip.
class MixerAudioDevice : public AudioDevice {
 public:
  // Opens the mixer (44.1 kHz, stereo, s16). Null when there is no audio
  // device; `error` then says why.
  static std::unique_ptr<MixerAudioDevice> Open(std::string& error);
  ~MixerAudioDevice() override;

  int OpenVoice() override;
  void CloseVoice(int voice) override;
  void Play(int voice, const ClipPtr& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;

  size_t cachedChunks() const { return chunks_.size(); }

 private:
  MixerAudioDevice(int rate, int channels) : rate_(rate), channels_(channels) {}
  struct Chunk {
    // Held, so that a chunk playing the clip's own samples never outlives them.
    ClipPtr clip;
    std::vector<uint8_t> converted;  // only for a clip not in the device's format
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* ChunkFor(const ClipPtr& clip);
  void DropDeadChunks();
  bool Valid(int voice) const { return voice >= 0 && voice < int(open_.size()) && open_[voice]; }

  int rate_;
  int channels_;
  std::vector<bool> open_;
  std::unordered_map<const AudioClip*, Chunk> chunks_;
};

}  // namespace eng::sdl
