#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace eng {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  int channels = 2;               // interleaved
  std::vector<int16_t> samples;
  float seconds() const {
    return channels > 0 && sampleRate > 0
               ? float(samples.size()) / float(channels * sampleRate)
               : 0.0f;
  }
};
using ClipPtr = std::shared_ptr<const AudioClip>;

// The mixer. One voice plays one clip at a time; voices overlap each other.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual int OpenVoice() = 0;
  virtual void CloseVoice(int voice) = 0;
  // Starts `clip` from its beginning on `voice`, cutting what it played.
  virtual void Play(int voice, const ClipPtr& clip, float volume, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual bool IsPlaying(int voice) const = 0;
};

// Plays through the engine's AudioDevice. Never overlaps itself.
class AudioSource : public Component {
 public:
  ~AudioSource() override;
  ClipPtr clip;
  float volume = 1.0f;
  bool loop = false;

  void Play();
  void Stop();
  bool isPlaying() const;
  void OnDestroy() override;

 private:
  int voice_ = -1;
};

// Records what was asked of it; a voice counts as playing until its clip's
// length has passed on the engine's game clock (forever when looping).
class RecordingAudioDevice : public AudioDevice {
 public:
  struct Event {
    enum Kind { Play, Stop } kind;
    int voice;
    std::string clip;
    float volume;
    bool loop;
    float time;
  };
  int OpenVoice() override;
  void CloseVoice(int voice) override;
  void Play(int voice, const ClipPtr& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;

  const std::vector<Event>& events() const { return events_; }
  // Names of the clips started, in order.
  std::vector<std::string> played() const;
  void Clear() { events_.clear(); }

 private:
  struct Voice {
    ClipPtr clip;
    float start = 0;
    bool loop = false;
    bool playing = false;
    bool open = false;
  };
  std::vector<Voice> voices_;
  std::vector<Event> events_;
};

// Accepts everything and plays nothing: no audio device on this machine.
class SilentAudioDevice : public RecordingAudioDevice {};

}  // namespace eng
