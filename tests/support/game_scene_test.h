#pragma once
// Shared by the game, pieces and achievements tests: a game scene of one mode
// whose board a test lays out by hand from the scene's own templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "engine/ui.h"
#include "game/board/game_controller.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"
#include "scenes/scenes.h"
#include "contract/scene_names.h"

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

class GameSceneTest : public ::testing::Test {
 public:
  struct Put {
    int kind;
    Cell at;
  };

 protected:
  GameSceneTest() {
    auto& e = app.engine();
    for (int mode = 1; mode <= 3; ++mode)
      e.RegisterScene(SceneOf(mode), [mode](eng::GameObject& r) { scenes::BuildGameScene(r, mode); });
    e.RegisterScene(zorvat::scene::kMainPage, [](eng::GameObject& r) { r.CreateChild("Menu"); });
  }

  GameController* Load(int mode) {
    EXPECT_TRUE(app.Load(SceneOf(mode)));
    gc = GameController::Get();
    EXPECT_NE(gc, nullptr);
    return gc;
  }

  // Empties the board and puts the pieces; returns them in the order given.
  // Sounds of the set-up are forgotten.
  std::vector<Qizi*> Lay(const std::vector<Put>& pieces) {
    gc->ClearQizis();
    std::vector<Qizi*> out;
    for (const Put& p : pieces) out.push_back(Spawn(p.kind, p.at));
    app.Step();  // the cleared pieces go, the new ones start
    app.audio().Clear();
    return out;
  }

  Qizi* Spawn(int kind, Cell at) {
    eng::GameObject* o = app.engine().Instantiate(TemplateOf(kind), gc->gameObject(), World(at), "Qizi");
    auto* q = o->GetComponent<Qizi>();
    EXPECT_NE(q, nullptr);
    EXPECT_EQ(q->type, kind);
    q->SetIndexs(at.x, at.y);
    gc->qiziLists[at.x][at.y] = o;
    return q;
  }

  // Which promoted template holds which kind is scene data: ask them.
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

  Qizi* At(Cell c) const { return gc->At(c.x, c.y); }
  int KindAt(Cell c) const {
    const Qizi* q = At(c);
    return q ? q->type : rules::kEmpty;
  }

  // A real drag from hole to hole, as the player makes it.
  void Drag(Cell from, Cell to) { app.DragWorld(World(from), World(to)); }

  // Holes of the landing markers the held piece shows, in list order.
  std::vector<Cell> MarkerHoles(const Qizi& q) const {
    std::vector<Cell> out;
    for (const auto& m : q.selectedList)
      if (m) out.push_back(HoleOf(m.get()));
    return out;
  }

  int Plays(const eng::ClipPtr& clip) {
    const auto p = app.audio().played();
    return int(std::count(p.begin(), p.end(), clip->name));
  }

  // Live children of the controller carrying component T (pieces, tokens, effects).
  template <class T>
  int CountUnderController() const {
    int n = 0;
    for (const auto& c : gc->gameObject()->children())
      if (!c->destroyPending() && c->GetComponent<T>()) ++n;
    return n;
  }
  // Live children of the controller with this name (markers, effects).
  int CountChildren(const std::string& name) const {
    int n = 0;
    for (const auto& c : gc->gameObject()->children()) n += c->name == name && !c->destroyPending();
    return n;
  }

  std::string Line() const { return gc && gc->tucaoText ? gc->tucaoText->text : std::string(); }

  zorvat::testing::GameHeadless app;
  GameController* gc = nullptr;
};

}  // namespace zorvat::testing
