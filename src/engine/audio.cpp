/*
 * Plays clips through numbered voices of the engine's audio device, and provides a device that
 * logs requests instead of making sound. A source takes a voice at its first Play and keeps it
 * until its destructor gives it back. The recording device judges whether a voice is still playing
 * from the engine's clock, which reads 0 when no engine exists.
 */
#include "engine/audio.h"

#include "engine/engine.h"

namespace eng {

// A source can outlive the engine, and with it the device that held the voice, so both are
// checked.
AudioSource::~AudioSource() {
  if (voice_ >= 0 && Engine::Exists()) Engine::Get().audio().CloseVoice(voice_);
}

void AudioSource::Play() {
  if (!clip || !Engine::Exists()) return;
  AudioDevice& dev = Engine::Get().audio();
  // Later calls reuse this voice, so a new Play cuts the source's own earlier sound.
  if (voice_ < 0) voice_ = dev.OpenVoice();
  dev.Play(voice_, clip, volume, loop);
}

void AudioSource::Stop() {
  if (voice_ >= 0 && Engine::Exists()) Engine::Get().audio().Stop(voice_);
}

bool AudioSource::isPlaying() const {
  return voice_ >= 0 && Engine::Exists() && Engine::Get().audio().IsPlaying(voice_);
}

void AudioSource::OnDestroy() { Stop(); }

// ---------------------------------------------------------------- recording

static float Now() { return Engine::Exists() ? Engine::Get().time() : 0.0f; }

int RecordingAudioDevice::OpenVoice() {
  // Voice numbers are indexes, so slots are reused and never erased: with 0, 1 and 2 open, closing
  // 1 makes the next call return 1.
  for (size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].open) {
      voices_[i] = Voice{};
      voices_[i].open = true;
      return int(i);
    }
  voices_.push_back(Voice{});
  voices_.back().open = true;
  return int(voices_.size() - 1);
}

void RecordingAudioDevice::CloseVoice(int voice) {
  if (voice >= 0 && voice < int(voices_.size())) voices_[voice] = Voice{};
}

void RecordingAudioDevice::Play(int voice, const ClipPtr& clip, float volume, bool loop) {
  if (voice < 0 || voice >= int(voices_.size())) return;
  Voice& v = voices_[voice];
  v.clip = clip;
  v.start = Now();
  v.loop = loop;
  v.playing = true;
  events_.push_back({Event::Play, voice, clip ? clip->name : "", volume, loop, v.start});
}

void RecordingAudioDevice::Stop(int voice) {
  if (voice < 0 || voice >= int(voices_.size())) return;
  Voice& v = voices_[voice];
  // The flag stays set when a one-shot clip runs out, so stopping it afterwards still records a
  // Stop.
  if (v.playing) events_.push_back({Event::Stop, voice, v.clip ? v.clip->name : "", 0, v.loop, Now()});
  v.playing = false;
}

void RecordingAudioDevice::SetVolume(int, float) {}

bool RecordingAudioDevice::IsPlaying(int voice) const {
  if (voice < 0 || voice >= int(voices_.size())) return false;
  const Voice& v = voices_[voice];
  if (!v.playing) return false;
  if (v.loop) return true;
  return v.clip && Now() - v.start < v.clip->seconds();
}

std::vector<std::string> RecordingAudioDevice::played() const {
  std::vector<std::string> out;
  for (auto& e : events_)
    if (e.kind == Event::Play) out.push_back(e.clip);
  return out;
}

}  // namespace eng
