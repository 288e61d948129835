/*
 * Plays the background music and five short effects, each through an audio source of its own
 * created in Awake. The free functions in namespace sound find the registered manager and call its
 * Play methods, which go through PlayEffect to check the effects switch and supply a missing clip.
 * The music obeys its stored switch in Awake and in SetBGMusic, while later changes come from the
 * settings panel through PlayBGMusic and StopBGMusic.
 */
#include "settings/sound_manager.h"

#include "settings/set_controller.h"
#include "contract/pref_keys.h"

namespace zorvat {

eng::Handle<SoundManager> SoundManager::instance;

namespace {
// A switch is on exactly when its stored value is 0 (absent reads as 0).
using prefkey::kBGMusicSwitch, prefkey::kSoundEffectSwitch;
constexpr int kCaptureBuzzMs = 25;
}  // namespace

void SoundManager::Awake() {
  // An old manager whose scene is being torn down no longer counts.
  SoundManager* current = instance.get();
  // A live manager keeps its registration, so a second one waking beside it is not what Instance()
  // returns.
  if (!current || !current->gameObject()->live() || current->gameObject()->destroyPending())
    instance = this;

  auto* obj = gameObject();
  auto make = [obj](const eng::ClipPtr& clip, float volume) {
    auto* s = obj->AddComponent<eng::AudioSource>();
    s->clip = clip;
    s->volume = volume;
    return s;
  };
  luoziAudioSource = make(luoziAudioClip, 1.0f);
  huiziAudioSource = make(huiziAudioClip, 0.6f);
  bgAudioSource = make(bgAudioClip, 0.6f);
  bgAudioSource->loop = true;
  if (MusicOn()) bgAudioSource->Play();
  bianshenAudioSource = make(bianshenAudioClip, 0.6f);
  clickAudioSource = make(clickAudioClip, 1.0f);
  congratulateSource = make(congratulateAudioClip, 1.0f);
}

// Asks the store and not SetController, whose music flag is not read from the store until its
// Start, too late for Awake here.
bool SoundManager::MusicOn() const { return eng::Engine::Get().prefs().GetInt(kBGMusicSwitch, 0) == 0; }

bool SoundManager::EffectsOn() const {
  if (auto* sc = SetController::Get()) return sc->isOpenSoundEffect;
  // No settings panel in this scene: the stored switch still decides.
  return eng::Engine::Get().prefs().GetInt(kSoundEffectSwitch, 0) == 0;
}

bool SoundManager::PlayEffect(eng::AudioSource* s, eng::ClipPtr& clip, sounds::Sound sound) {
  // The false result is what keeps PlayLuoziAudio from vibrating while effects are off.
  if (!s || !EffectsOn()) return false;
  // Assigns right to left: the made clip goes into the manager's field, then into the source, so
  // the next play finds it and makes nothing.
  if (!s->clip) s->clip = clip = sounds::Make(sound);
  s->Play();
  return true;
}

// A landing is a capture: on a phone it is also felt, with the sound effects.
void SoundManager::PlayLuoziAudio() {
  if (PlayEffect(luoziAudioSource, luoziAudioClip, sounds::Sound::kLuozi)) eng::Engine::Get().Vibrate(kCaptureBuzzMs);
}
void SoundManager::PlayHuiziAudio() { PlayEffect(huiziAudioSource, huiziAudioClip, sounds::Sound::kHuizi); }
void SoundManager::PlayBianshenAudio() { PlayEffect(bianshenAudioSource, bianshenAudioClip, sounds::Sound::kBianshen); }
void SoundManager::PlayClickAudio() { PlayEffect(clickAudioSource, clickAudioClip, sounds::Sound::kClick); }
void SoundManager::PlayCongratulateAudio() {
  PlayEffect(congratulateSource, congratulateAudioClip, sounds::Sound::kCongratulate);
}

// Does not look at the switch; the caller has already decided.
void SoundManager::PlayBGMusic() {
  if (bgAudioSource) bgAudioSource->Play();
}

void SoundManager::StopBGMusic() {
  if (bgAudioSource) bgAudioSource->Stop();
}

void SoundManager::SetBGMusic(const eng::ClipPtr& clip) {
  // Takes the first clip alone: once the source has one, from Awake or an earlier call, a further
  // call changes nothing.
  if (!bgAudioSource || bgAudioSource->clip || !clip) return;
  bgAudioClip = clip;
  bgAudioSource->clip = clip;
  if (MusicOn()) bgAudioSource->Play();
}

namespace sound {
void Luozi() {
  if (auto* sm = SoundManager::Instance()) sm->PlayLuoziAudio();
}
void Huizi() {
  if (auto* sm = SoundManager::Instance()) sm->PlayHuiziAudio();
}
void Bianshen() {
  if (auto* sm = SoundManager::Instance()) sm->PlayBianshenAudio();
}
void Click() {
  if (auto* sm = SoundManager::Instance()) sm->PlayClickAudio();
}
void Congratulate() {
  if (auto* sm = SoundManager::Instance()) sm->PlayCongratulateAudio();
}
}  // namespace sound

}  // namespace zorvat
