/*
 * Builds small game scenes and checks what the sound manager plays, when, and on which audio
 * source. A test makes an app with NewApp, stores a switch value if it needs one, and calls Load;
 * that order matters because the manager reads the stored music switch as it wakes. After that the
 * test plays effects or taps the settings panel. The outcome is read in two places: the log of the
 * recording audio device, which Plays and EventsOf search by clip, and the live state of the
 * manager's sources.
 */
#include <set>

#include "settings_fixture.h"

namespace zorvat::testing {
namespace {

// Keeps the order of the object's components, which the tests rely on when they index the result:
// 0 is the landing, 2 the music, 4 the click. The pointers are borrowed from the object and last
// no longer than its components.
std::vector<eng::AudioSource*> SourcesOf(const eng::GameObject* obj) {
  std::vector<eng::AudioSource*> out;
  for (auto& c : obj->components())
    if (auto* s = dynamic_cast<eng::AudioSource*>(c.get())) out.push_back(s);
  return out;
}

// Pairs a play call with the getter of the clip it should sound. Both are function pointers, so
// building the table at start-up makes no clip. The music has no row, as it is started by the
// manager and not by a call of this kind.
struct Effect {
  const char* name;
  void (*play)();
  eng::ClipPtr (*clip)();
};
const Effect kEffects[] = {
    {"Luozi", sound::Luozi, sounds::Luozi},
    {"Huizi", sound::Huizi, sounds::Huizi},
    {"Bianshen", sound::Bianshen, sounds::Bianshen},
    {"Click", sound::Click, sounds::Click},
    {"Congratulate", sound::Congratulate, sounds::Congratulate},
};

TEST_F(SettingsTest, SixSourcesInOrderAndMusicStartsAtWake) {
  NewApp();
  Load();
  auto* sm = SoundManager::Instance();
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(sm->gameObject(), app->Find("SoundManager"));

  struct Voice {
    eng::ClipPtr clip;
    float volume;
    bool loop;
  };
  const Voice expected[] = {{sounds::Luozi(), 1.0f, false},    {sounds::Huizi(), 0.6f, false},
                            {sounds::BgMusic(), 0.6f, true},   {sounds::Bianshen(), 0.6f, false},
                            {sounds::Click(), 1.0f, false},    {sounds::Congratulate(), 1.0f, false}};
  auto sources = SourcesOf(sm->gameObject());
  // Must stop the test on a mismatch, since the loop below indexes expected with the positions of
  // sources.
  ASSERT_EQ(sources.size(), std::size(expected));
  std::set<std::string> names;
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sources[i]->clip, expected[i].clip);
    EXPECT_FLOAT_EQ(sources[i]->volume, expected[i].volume);
    EXPECT_EQ(sources[i]->loop, expected[i].loop);
    names.insert(expected[i].clip->name);
  }
  // The device log knows a clip by its name alone, so two clips sharing one would be counted as
  // the same sound.
  ASSERT_EQ(names.size(), 6u) << "clips need distinct names for these tests";
  EXPECT_EQ(sm->bgSource(), sources[2]);

  // Only the music, started before the first frame, and it keeps going.
  ASSERT_EQ(audio().played(), std::vector<std::string>{sounds::BgMusic()->name});
  EXPECT_FLOAT_EQ(audio().events()[0].time, 0.0f);
  // Runs one second past the clip's own length, so music that did not loop would have ended by the
  // check below.
  app->Advance(sounds::BgMusic()->seconds() + 1.0f, 0.25f);
  EXPECT_TRUE(sm->bgSource()->isPlaying());
}

TEST_F(SettingsTest, MusicAtWakeFollowsStoredSwitch) {
  // Zero or no stored value means on. Any other value tested means off, positive ones too, so the
  // rule is a comparison with zero and not a test of the sign.
  const struct {
    bool store;
    int value;
    bool plays;
  } cases[] = {{false, 0, true}, {true, 0, true}, {true, -1, false}, {true, 1, false}, {true, 99, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    NewApp();
    if (c.store) app->prefs().SetInt("BGMusicSwitch", c.value);
    Load();
    EXPECT_EQ(SoundManager::Instance()->bgSource()->isPlaying(), c.plays);
    EXPECT_EQ(Plays(sounds::BgMusic()), c.plays ? 1 : 0);
  }
}

TEST_F(SettingsTest, MusicMadeAfterWakeStartsAsTheSwitchSaysByThen) {
  // The music plays when exactly one of "stored 0" and "flipped" holds. With -1 stored and a flip,
  // the switch starts off, is tapped on, and the late clip must start.
  const struct {
    int stored;
    bool flipWhileWaiting;
    bool plays;
  } cases[] = {{0, false, true}, {-1, false, false}, {0, true, false}, {-1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored << " flipped " << c.flipWhileWaiting);
    NewApp({.musicLater = true});
    app->prefs().SetInt("BGMusicSwitch", c.stored);
    Load();
    auto* sm = SoundManager::Instance();
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(sm->bgSource()->clip, nullptr);
    if (c.flipWhileWaiting) {
      OpenPanel();
      // The flag names the state the switch is in before the tap: 0 stored means on, so the button
      // for "on" is tapped and the music goes off.
      ASSERT_TRUE(app->Tap(SwitchButton("BGMusic", c.stored == 0)));
    }
    app->Advance(0.5f);
    EXPECT_EQ(Plays(sounds::BgMusic()), 0) << "nothing to play yet";
    EXPECT_FALSE(sm->bgSource()->isPlaying());

    sm->SetBGMusic(sounds::BgMusic());
    EXPECT_EQ(sm->bgSource()->clip, sounds::BgMusic());
    EXPECT_EQ(Plays(sounds::BgMusic()), c.plays ? 1 : 0);
    EXPECT_EQ(sm->bgSource()->isPlaying(), c.plays);
    EXPECT_TRUE(sm->bgSource()->loop);
    // Neither the same clip again nor a null one may disturb the source: the play count stays as
    // it was and the clip is kept.
    sm->SetBGMusic(sounds::BgMusic());
    sm->SetBGMusic(nullptr);
    EXPECT_EQ(Plays(sounds::BgMusic()), c.plays ? 1 : 0) << "a second arrival neither restarts nor stops it";
    EXPECT_EQ(sm->bgSource()->clip, sounds::BgMusic());
  }
}

// Also for a manager that woke while its effects were still being made: it
// takes each when first played.
TEST_F(SettingsTest, EffectSwitchSilencesAllFiveButNotTheMusic) {
  for (bool later : {false, true})
    for (bool effectsOn : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "effects on " << effectsOn << ", made later " << later);
      NewApp({.effectsLater = later});
      if (!effectsOn) app->prefs().SetInt("SoundEffectSwitch", -1);
      Load();
      // The check at the end that the music still plays needs a clip on the music source, so it is
      // handed over here.
      if (later) SoundManager::Instance()->SetBGMusic(sounds::BgMusic());
      audio().Clear();
      for (const auto& e : kEffects) {
        SCOPED_TRACE(e.name);
        // The engine's count keeps running across effects and rounds, so only the difference is
        // compared.
        const int buzzes = eng::Engine::Get().vibrations();
        e.play();
        e.play();
        EXPECT_EQ(Plays(e.clip()), effectsOn ? 2 : 0);
        // Only the capture's landing is felt, and only with the effects on.
        EXPECT_EQ(eng::Engine::Get().vibrations() - buzzes, effectsOn && e.clip() == sounds::Luozi() ? 2 : 0);
      }
      auto* sm = SoundManager::Instance();
      // A silenced call returns without taking its clip. The field therefore stays null in just
      // one of the four combinations: effects off and clips made later.
      EXPECT_EQ(sm->clickAudioClip, effectsOn || !later ? sounds::Click() : nullptr);
      EXPECT_TRUE(sm->bgSource()->isPlaying());
    }
}

TEST_F(SettingsTest, EffectsWithoutSettingsReadTheStoredSwitch) {
  const struct {
    bool store;
    int value;
    bool heard;
  } cases[] = {{false, 0, true}, {true, 0, true}, {true, -1, false}, {true, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    NewApp({.settings = false, .soundManagers = 1});
    if (c.store) app->prefs().SetInt("SoundEffectSwitch", c.value);
    Load();
    // With no settings controller, the switch value can only come from the stored preference.
    ASSERT_EQ(SetController::Get(), nullptr);
    audio().Clear();
    for (const auto& e : kEffects) {
      SCOPED_TRACE(e.name);
      e.play();
      EXPECT_EQ(Plays(e.clip()), c.heard ? 1 : 0);
    }
  }
}

TEST_F(SettingsTest, SoundCallsWithoutManagerDoNothing) {
  NewApp({.settings = true, .soundManagers = 0});
  Load();
  ASSERT_EQ(SoundManager::Instance(), nullptr);
  for (const auto& e : kEffects) e.play();
  // The switches still work without anything to play.
  OpenPanel();
  ASSERT_TRUE(app->Tap(SwitchButton("BGMusic", true)));
  ASSERT_TRUE(app->Tap(SwitchButton("BGMusic", false)));
  // Switched off and then on again, the value ends at 0, so the panel stores it even with no
  // manager to act on it.
  EXPECT_EQ(app->prefs().GetInt("BGMusicSwitch"), 0);
  EXPECT_TRUE(audio().events().empty());
}

TEST_F(SettingsTest, SecondLiveManagerStaysUnregistered) {
  NewApp({.settings = true, .soundManagers = 2});
  Load();
  std::vector<eng::GameObject*> managers;
  for (auto& ch : app->engine().sceneRoot()->children())
    if (ch->name == "SoundManager") managers.push_back(ch.get());
  ASSERT_EQ(managers.size(), 2u);
  ASSERT_NE(SoundManager::Instance(), nullptr);
  EXPECT_EQ(SoundManager::Instance()->gameObject(), managers[0]);
  // The second one still made its voices.
  EXPECT_EQ(SourcesOf(managers[1]).size(), 6u);

  // Once the registered one is gone, the next to wake takes over.
  app->engine().Destroy(managers[0]);
  // From here managers[0] may point to a destroyed object, so only managers[1] is used below.
  app->Step();
  EXPECT_EQ(SoundManager::Instance(), nullptr) << "the second woke while the first was alive";
  scenes::AddSoundManager(app->engine().sceneRoot());
  auto* sm = SoundManager::Instance();
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(sm->gameObject()->name, "SoundManager");
  EXPECT_NE(sm->gameObject(), managers[1]);
  EXPECT_EQ(SourcesOf(sm->gameObject())[2]->clip, sounds::BgMusic()) << "clips set before wake";
}

TEST_F(SettingsTest, SceneChangeRegistersTheNewManagerAndRestartsMusic) {
  NewApp();
  Load();
  app->Advance(1.0f);
  // Drops the first start of the music, leaving in the log just what the scene change causes.
  audio().Clear();
  app->engine().LoadScene("OtherScene");
  app->Step();
  auto* sm = SoundManager::Instance();
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(sm->gameObject(), app->Find("SoundManager"));
  auto ev = EventsOf(sounds::BgMusic());
  ASSERT_EQ(ev.size(), 2u);
  // The old manager's music must stop before the new one starts, or the two would overlap.
  EXPECT_EQ(ev[0].kind, eng::RecordingAudioDevice::Event::Stop);
  EXPECT_EQ(ev[1].kind, eng::RecordingAudioDevice::Event::Play);
  EXPECT_TRUE(sm->bgSource()->isPlaying());
}

TEST_F(SettingsTest, OneSourceNeverOverlapsItself) {
  NewApp();
  Load();
  audio().Clear();
  sound::Luozi();
  app->Step();
  sound::Luozi();  // cuts the first and starts over
  sound::Click();  // heard over the landing
  for (int i = 0; i < 20; ++i) sound::Luozi();

  // A voice stands for one source in the log. The landing must keep to a single voice, and the
  // click adds the second. The music began before the log was cleared, so any event from it here
  // would show up as a third.
  std::set<int> luoziVoices, allVoices;
  for (auto& e : audio().events()) {
    allVoices.insert(e.voice);
    if (e.clip == sounds::Luozi()->name) luoziVoices.insert(e.voice);
  }
  // One landing, one after the step and twenty in the loop make 22: calls within one frame are not
  // merged.
  EXPECT_EQ(Plays(sounds::Luozi()), 22);
  EXPECT_EQ(luoziVoices.size(), 1u);
  EXPECT_EQ(allVoices.size(), 2u);
  auto sources = SourcesOf(SoundManager::Instance()->gameObject());
  EXPECT_TRUE(sources[0]->isPlaying());
  EXPECT_TRUE(sources[4]->isPlaying());
  EXPECT_TRUE(sources[2]->isPlaying()) << "effects leave the music alone";
}

TEST_F(SettingsTest, SilentDeviceRunsEverythingWithoutFailing) {
  NewApp();
  // Swapped before Load, so the music started at wake already goes to the silent device. Nothing
  // is recorded from then on, which is why the checks rest on the taps and the stored value.
  app->engine().SetAudioDevice(std::make_unique<eng::SilentAudioDevice>());
  Load();
  for (const auto& e : kEffects) e.play();
  OpenPanel();
  ASSERT_TRUE(app->Tap(SwitchButton("BGMusic", true)));
  ASSERT_TRUE(app->Tap(SwitchButton("BGMusic", false)));
  app->Advance(0.5f);
  EXPECT_EQ(app->prefs().GetInt("BGMusicSwitch"), 0);
}

}  // namespace
}  // namespace zorvat::testing
