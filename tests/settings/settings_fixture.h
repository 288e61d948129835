/*
 * Shared ground for the settings and sound tests: widget paths, a small scene that stands in for a
 * game scene, and a fixture that owns the app. A SceneShape is given to NewApp, which registers
 * two scenes built from it; Load then builds one of them, and only after that do the controller
 * and the widgets exist. Login state is static and is reset before each test, while preferences
 * belong to the app and are renewed by each NewApp.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/sounds.h"
#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "platform/identity.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "settings/set_controller.h"
#include "settings/sound_manager.h"

namespace zorvat::testing {

// The paths below are built from this one when the program starts, so it has to stay above them.
inline const std::string kSetController = "Canvas/SetController";
inline const std::string kSetPanel = kSetController + "/SetPanel";
inline const std::string kSetButton = kSetController + "/SetButton";
inline const std::string kCloseButton = kSetPanel + "/CloseButton";
inline const std::string kUserInfo = kSetPanel + "/UserInfo";

// Path of a switch's on- or off-button; `name` is e.g. "BGMusic".
inline std::string SwitchButton(const std::string& name, bool on) {
  // BGMusic with on true gives Canvas/SetController/SetPanel/BGMusicRow/BGMusicSwitchOnButton. The
  // on-button is the one shown while the switch is on, and tapping it turns the switch off.
  return kSetPanel + "/" + name + "Row/" + name + (on ? "SwitchOnButton" : "SwitchOffButton");
}

// What a game scene has around the settings panel: a screen canvas holding
// the score and commentary panels, the settings panel, a sound manager.
struct SceneShape {
  bool settings = true;
  // May be 0 or more than 1, for scenes without a manager or with several.
  int soundManagers = 1;
  bool musicLater = false;    // the manager wakes while the music is still being made
  // This alone also leaves the music out, because either flag selects the manager that is built
  // without a music clip.
  bool effectsLater = false;  // ... and the effects too
};

// Builds a manager by hand and never sets its music clip; with effects false the effect clips stay
// unset too.
inline void AddSoundManagerWithout(eng::GameObject* parent, bool effects) {
  eng::Engine::Get().Instantiate(
      [effects](eng::GameObject& obj) {
        auto* sm = obj.AddComponent<SoundManager>();
        if (!effects) return;
        sm->luoziAudioClip = sounds::Luozi();
        sm->huiziAudioClip = sounds::Huizi();
        sm->bianshenAudioClip = sounds::Bianshen();
        sm->clickAudioClip = sounds::Click();
        sm->congratulateAudioClip = sounds::Congratulate();
      },
      parent, parent->position(), "SoundManager");
}

inline void BuildScene(eng::GameObject& root, SceneShape shape) {
  auto* canvas = ui::MakeCanvas(&root, "Canvas");
  ui::MakeGroup(canvas, "ScorePanel", {0, 75, 540, 50});
  ui::MakeGroup(canvas, "TucaoPanel", {0, 130, 540, 75});
  if (shape.settings) scenes::AddSettingsPanel(canvas);
  for (int i = 0; i < shape.soundManagers; ++i) {
    if (shape.musicLater || shape.effectsLater) AddSoundManagerWithout(&root, !shape.effectsLater);
    else scenes::AddSoundManager(&root);
  }
}

class SettingsTest : public ::testing::Test {
 protected:
  // These statics outlive every app, so a user logged in by one test would otherwise still be
  // there in the next.
  void SetUp() override {
    LoginIdentity::isLogin = false;
    LoginIdentity::userId.clear();
    LoginIdentity::userNickName.clear();
    LoginIdentity::token.clear();
  }

  // A fresh app: each has its own in-memory preference store.
  void NewApp(SceneShape shape = {}) {
    app = std::make_unique<zorvat::testing::GameHeadless>();
    app->engine().RegisterScene("SettingsScene",
                                [shape](eng::GameObject& root) { BuildScene(root, shape); });
    // The same shape under a second name, so that a test can change scenes and meet the same
    // widgets at the same paths.
    app->engine().RegisterScene("OtherScene",
                                [shape](eng::GameObject& root) { BuildScene(root, shape); });
  }
  void Load(const std::string& scene = "SettingsScene") { ASSERT_TRUE(app->Load(scene)); }

  SetController* sc() const { return SetController::Get(); }
  eng::RecordingAudioDevice& audio() { return app->audio(); }

  // Plays of `clip` since the last Clear().
  int Plays(const eng::ClipPtr& clip) {
    // Clips are matched by name, not by pointer, because the device records names.
    auto p = audio().played();
    return int(std::count(p.begin(), p.end(), clip->name));
  }
  std::vector<eng::RecordingAudioDevice::Event> EventsOf(const eng::ClipPtr& clip) {
    std::vector<eng::RecordingAudioDevice::Event> out;
    for (auto& e : audio().events())
      if (e.clip == clip->name) out.push_back(e);
    return out;
  }

  void OpenPanel() {
    // The set button toggles, so the panel has to be closed beforehand or the tap would close it.
    // A failed assertion ends only this helper, and the calling test goes on.
    ASSERT_FALSE(app->Visible(kSetPanel));
    ASSERT_TRUE(app->Tap(kSetButton));
    ASSERT_TRUE(app->Visible(kSetPanel));
  }

  std::unique_ptr<zorvat::testing::GameHeadless> app;
};

}  // namespace zorvat::testing
