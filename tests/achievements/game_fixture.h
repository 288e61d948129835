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

namespace zorvat::testing {

inline const char* SceneForMode(int mode) {
  switch (mode) {
    case 1: return "NormalModeScene";
    case 2: return "ChessModeScene";
    default: return "EndlessModeScene";
  }
}

inline eng::Vec3 HoleWorld(rules::Cell c) { return {float(c.x - 3), float(c.y - 3), 0}; }

// A game scene of the chosen mode whose board the test lays out by hand.
class GameFixture : public ::testing::Test {
 protected:
  GameFixture() {
    auto& e = app.engine();
    for (int mode = 1; mode <= 3; ++mode)
      e.RegisterScene(SceneForMode(mode), [mode](eng::GameObject& r) { scenes::BuildGameScene(r, mode); });
    e.RegisterScene("MainPageScene", [](eng::GameObject&) {});
  }

  GameController* Load(int mode) {
    EXPECT_TRUE(app.Load(SceneForMode(mode)));
    gc = GameController::Get();
    EXPECT_NE(gc, nullptr);
    return gc;
  }

  // Empties the board, then puts pieces {kind, x, y} from the scene's own
  // templates. Returns them in the order given.
  struct Put {
    int kind;
    rules::Cell at;
  };
  std::vector<Qizi*> Lay(const std::vector<Put>& pieces) {
    gc->ClearQizis();
    std::vector<Qizi*> out;
    for (const Put& p : pieces) {
      eng::GameObject* obj =
          app.engine().Instantiate(TemplateOf(p.kind), gc->gameObject(), HoleWorld(p.at), "Qizi");
      auto* q = obj->GetComponent<Qizi>();
      EXPECT_NE(q, nullptr);
      EXPECT_EQ(q->type, p.kind);
      q->SetIndexs(p.at.x, p.at.y);
      gc->qiziLists[p.at.x][p.at.y] = obj;
      out.push_back(q);
    }
    app.Step();  // the cleared pieces go, the new ones start
    return out;
  }

  // A real drag from hole to hole, as the player makes it.
  void Drag(rules::Cell from, rules::Cell to) { app.DragWorld(HoleWorld(from), HoleWorld(to)); }

  int CongratulationSounds() {
    const auto played = app.audio().played();
    return int(std::count(played.begin(), played.end(), sounds::Congratulate()->name));
  }
  std::string Line() const { return gc && gc->tucaoText ? gc->tucaoText->text : std::string(); }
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
    return app.Tap(o) && !PanelShown();
  }
  std::vector<int> Earned() {
    std::vector<int> out;
    for (const auto& a : achievements::kAll)
      if (app.engine().prefs().GetInt(std::string(a.key)) == 1) out.push_back(a.number);
    return out;
  }
  template <class Numbers>
  void MarkEarned(const Numbers& numbers) {
    for (int n : numbers) app.prefs().SetInt("Achievement" + std::to_string(n) + "Button", 1);
  }

  eng::testing::HeadlessApp app;
  GameController* gc = nullptr;

 private:
  // The promoted templates hold one kind each; which is which is scene data,
  // so ask each template what it builds.
  const eng::Template& TemplateOf(int kind) {
    if (kind == rules::kZu) return gc->qiziPrefab;
    for (const eng::Template* t : {&gc->xiangqizi1Prefab, &gc->xiangqizi2Prefab, &gc->xiangqizi3Prefab}) {
      auto probe = std::make_shared<eng::GameObject>("probe");  // never part of the scene
      (*t)(*probe);
      if (auto* q = probe->GetComponent<Qizi>(); q && q->type == kind) return *t;
    }
    ADD_FAILURE() << "no template of kind " << kind;
    return gc->qiziPrefab;
  }
};

}  // namespace zorvat::testing
