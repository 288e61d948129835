/*
 * Helpers shared by the achievement tests, which play a kill through GameSceneTest and then look
 * at what it awarded. Stored prefs are the record here: MarkEarned writes the keys before a scene
 * loads, and Earned reads them back after play. The panel helpers look their objects up by path
 * under the controller's canvas and treat a missing object as empty text or a hidden panel.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "assets/sounds.h"
#include "engine/backend/headless/headless.h"
#include "game/achievements/achievements.h"
#include "game/board/game_controller.h"
#include "game/board/qizi.h"
#include "scenes/scenes.h"
#include "support/game_scene_test.h"

namespace zorvat::testing {

inline const char* SceneForMode(int mode) { return SceneOf(mode); }
inline eng::Vec3 HoleWorld(rules::Cell c) { return World(c); }

class GameFixture : public GameSceneTest {
 protected:
  int CongratulationSounds() { return Plays(sounds::Congratulate()); }
  eng::Label* PanelLabel() const {
    eng::GameObject* o = gc && gc->canvas ? gc->canvas->Find("CongratulatePanel/CongratulateImage/CongratulateText")
                                          : nullptr;
    return o ? o->GetComponent<eng::Label>() : nullptr;
  }
  std::string PanelText() const {
    auto* l = PanelLabel();
    return l ? l->text : std::string();
  }
  bool PanelShown() const {
    eng::GameObject* o = gc && gc->canvas ? gc->canvas->Find("CongratulatePanel") : nullptr;
    return o && o->activeInHierarchy();
  }
  // As the player does before playing on: the panel covers the board.
  bool ClosePanel() {
    eng::GameObject* o = gc && gc->canvas ? gc->canvas->Find("CongratulatePanel/CongratulateImage/CloseButton")
                                          : nullptr;
    // The tap has to succeed and the panel has to be gone, so a button that does nothing gives
    // false.
    return app.Tap(o) && !PanelShown();
  }
  std::vector<int> Earned() {
    std::vector<int> out;
    // Numbers come out in the order of kAll, and tests compare the result as an ordered vector.
    for (const auto& a : achievements::kAll)
      if (app.engine().prefs().GetInt(std::string(a.key)) == 1) out.push_back(a.number);
    return out;
  }
  template <class Numbers>
  void MarkEarned(const Numbers& numbers) {
    for (int n : numbers) app.prefs().SetInt("Achievement" + std::to_string(n) + "Button", 1);
  }
};

}  // namespace zorvat::testing
