#pragma once
#include "assets/sounds.h"
#include "engine/audio.h"
#include "engine/engine.h"

namespace zorvat {

// The game's six voices: music and five effects, one source each.
class SoundManager : public eng::Component {
 public:
  static SoundManager* Instance() { return instance.get(); }

  eng::ClipPtr luoziAudioClip;
  eng::ClipPtr huiziAudioClip;
  eng::ClipPtr bgAudioClip;
  eng::ClipPtr bianshenAudioClip;
  eng::ClipPtr clickAudioClip;
  eng::ClipPtr congratulateAudioClip;

  void Awake() override;

  void PlayLuoziAudio();
  void PlayHuiziAudio();
  void PlayBianshenAudio();
  void PlayClickAudio();
  void PlayCongratulateAudio();
  void PlayBGMusic();
  void StopBGMusic();
  // The music, when it was made after this manager woke without it: it
  // starts if the music switch is on by then.
  void SetBGMusic(const eng::ClipPtr& clip);

  // For tests and the settings panel's look.
  eng::AudioSource* bgSource() const { return bgAudioSource; }

 private:
  bool EffectsOn() const;
  bool MusicOn() const;
  // Plays `s`; one that woke without its clip (still being made) takes it now.
  bool PlayEffect(eng::AudioSource* s, eng::ClipPtr& clip, sounds::Sound sound);

  static eng::Handle<SoundManager> instance;
  eng::AudioSource* luoziAudioSource = nullptr;
  eng::AudioSource* huiziAudioSource = nullptr;
  eng::AudioSource* bgAudioSource = nullptr;
  eng::AudioSource* bianshenAudioSource = nullptr;
  eng::AudioSource* clickAudioSource = nullptr;
  eng::AudioSource* congratulateSource = nullptr;
};

// The sound calls the game makes; each is a no-op when no sound manager is
// registered, so game code needs no checks of its own.
namespace sound {
void Luozi();
void Huizi();
void Bianshen();
void Click();
void Congratulate();
}  // namespace sound

}  // namespace zorvat
