#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "assets/sounds.h"
#include "engine/backend/headless/headless.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "game/board/game_controller.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"
#include "scenes/piece_templates.h"
#include "scenes/scenes.h"

namespace zorvat::testing {

using rules::Cell;

inline const char* SceneOf(int mode) {
  switch (mode) {
    case 1: return "NormalModeScene";
    case 2: return "ChessModeScene";
    default: return "EndlessModeScene";
  }
}

inline eng::Vec3 World(Cell c) { return {float(c.x - 3), float(c.y - 3), 0}; }

// Hole of an object standing on whole scene coordinates.
inline Cell HoleOf(const eng::GameObject* o) {
  const eng::Vec3 p = o->position();
  return {int(std::lround(p.x)) + 3, int(std::lround(p.y)) + 3};
}

// A game scene of one mode whose board a test can lay out by hand.
class BoardTest : public ::testing::Test {
 public:
  struct Put {
    int kind;
    Cell at;
  };

 protected:
  BoardTest() {
    eng::SeedRandom(20240611);
    auto& e = app.engine();
    for (int mode = 1; mode <= 3; ++mode)
      e.RegisterScene(SceneOf(mode), [mode](eng::GameObject& r) { scenes::BuildGameScene(r, mode); });
    e.RegisterScene("MainPageScene", [](eng::GameObject& r) { r.CreateChild("Menu"); });
  }

  GameController* Load(int mode) {
    EXPECT_TRUE(app.Load(SceneOf(mode)));
    gc = GameController::Get();
    EXPECT_NE(gc, nullptr);
    return gc;
  }

  // Empties the board and puts pieces {kind, hole} built from the scene's own
  // piece templates; returns them in the order given.
  std::vector<Qizi*> Lay(const std::vector<Put>& pieces) {
    gc->ClearQizis();
    std::vector<Qizi*> out;
    for (const Put& p : pieces) {
      eng::GameObject* obj =
          app.engine().Instantiate(scenes::PieceTemplate(p.kind), gc->gameObject(), World(p.at), "Qizi");
      auto* q = obj->GetComponent<Qizi>();
      q->SetIndexs(p.at.x, p.at.y);
      gc->qiziLists[p.at.x][p.at.y] = obj;
      out.push_back(q);
    }
    app.Step();
    app.audio().Clear();
    return out;
  }

  void Drag(Cell from, Cell to) { app.DragWorld(World(from), World(to)); }

  std::vector<Cell> MarkerHoles(const Qizi* q) const {
    std::vector<Cell> out;
    for (const auto& m : q->selectedList)
      if (m) out.push_back(HoleOf(m.get()));
    return out;
  }

  int Plays(const eng::ClipPtr& clip) {
    const auto p = app.audio().played();
    return int(std::count(p.begin(), p.end(), clip->name));
  }

  // Children of the controller carrying component T (pieces, tokens, effects).
  template <class T>
  int CountUnderController() const {
    int n = 0;
    for (const auto& c : gc->gameObject()->children())
      if (!c->destroyPending() && c->GetComponent<T>()) ++n;
    return n;
  }

  std::string Line() const { return gc->tucaoText ? gc->tucaoText->text : std::string(); }

  eng::testing::HeadlessApp app;
  GameController* gc = nullptr;
};

}  // namespace zorvat::testing
