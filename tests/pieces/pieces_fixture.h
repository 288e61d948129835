#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/sounds.h"
#include "engine/backend/headless/headless.h"
#include "engine/random.h"
#include "engine/trail.h"
#include "game/board/game_controller.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"
#include "game/pieces/dianjiangling.h"
#include "scenes/scenes.h"

namespace zorvat::piecetest {

inline const char* SceneFor(int mode) {
  return mode == 1 ? "NormalModeScene" : mode == 2 ? "ChessModeScene" : "EndlessModeScene";
}

inline eng::Vec3 World(rules::Cell c) { return {float(c.x - 3), float(c.y - 3), 0}; }

struct Put {
  int kind;
  rules::Cell at;
};

// A game scene of one mode whose board a test lays out by hand.
class PiecesTest : public ::testing::Test {
 protected:
  PiecesTest() {
    for (int mode = 1; mode <= 3; ++mode)
      app.engine().RegisterScene(SceneFor(mode), [mode](eng::GameObject& r) { scenes::BuildGameScene(r, mode); });
    app.engine().RegisterScene("MainPageScene", [](eng::GameObject&) {});
  }

  GameController* Load(int mode) {
    EXPECT_TRUE(app.Load(SceneFor(mode)));
    gc = GameController::Get();
    EXPECT_NE(gc, nullptr);
    return gc;
  }

  // Empties the board and puts the pieces from the controller's own templates.
  std::vector<Qizi*> Lay(const std::vector<Put>& pieces) {
    gc->ClearQizis();
    std::vector<Qizi*> out;
    for (const Put& p : pieces) out.push_back(Spawn(p.kind, p.at));
    app.Step();
    return out;
  }

  Qizi* Spawn(int kind, rules::Cell at) {
    eng::GameObject* o = app.engine().Instantiate(TemplateOf(kind), gc->gameObject(), World(at), "Qizi");
    auto* q = o->GetComponent<Qizi>();
    EXPECT_NE(q, nullptr);
    q->SetIndexs(at.x, at.y);
    gc->qiziLists[at.x][at.y] = o;
    return q;
  }

  // Which promoted template holds which kind is scene data: ask them.
  const eng::Template& TemplateOf(int kind) {
    if (kind == rules::kZu) return gc->qiziPrefab;
    for (const eng::Template* t : {&gc->xiangqizi1Prefab, &gc->xiangqizi2Prefab, &gc->xiangqizi3Prefab}) {
      auto probe = std::make_shared<eng::GameObject>("probe");
      (*t)(*probe);
      if (auto* q = probe->GetComponent<Qizi>(); q && q->type == kind) return *t;
    }
    ADD_FAILURE() << "no template of kind " << kind;
    return gc->qiziPrefab;
  }

  Qizi* At(rules::Cell c) const { return gc->At(c.x, c.y); }
  int KindAt(rules::Cell c) const {
    const Qizi* q = At(c);
    return q ? q->type : rules::kEmpty;
  }

  // An achievement's congratulation panel covers the board until closed,
  // which would swallow the next press; the player would close it first.
  void CloseCongratulations() {
    if (!gc || !gc->canvas) return;
    if (eng::GameObject* p = gc->canvas->Find("CongratulatePanel")) p->SetActive(false);
  }
  void DragTo(rules::Cell from, eng::Vec3 to) {
    CloseCongratulations();
    app.DragWorld(World(from), to);
  }
  void Drag(rules::Cell from, rules::Cell to) { DragTo(from, World(to)); }

  // Holes of the landing markers the held piece shows, in list order.
  std::vector<rules::Cell> MarkerHoles(const Qizi& q) const {
    std::vector<rules::Cell> out;
    for (const auto& h : q.selectedList)
      if (const eng::GameObject* m = h.get()) {
        const eng::Vec3 p = m->position();
        out.push_back({int(std::lround(p.x)) + 3, int(std::lround(p.y)) + 3});
      }
    return out;
  }

  // Live children of the controller with this name (markers, effects).
  int CountChildren(const std::string& name) const {
    int n = 0;
    for (const auto& c : gc->gameObject()->children()) n += c->name == name && !c->destroyPending();
    return n;
  }
  int CountTokens() const {
    int n = 0;
    for (const auto& c : gc->gameObject()->children())
      n += c->GetComponent<Dianjiangling>() != nullptr && !c->destroyPending();
    return n;
  }

  int Played(const eng::ClipPtr& clip) {
    const auto p = app.audio().played();
    return int(std::count(p.begin(), p.end(), clip->name));
  }
  // Sounds started since the last Mark().
  void Mark() { app.audio().Clear(); }

  eng::testing::HeadlessApp app;
  GameController* gc = nullptr;
};

}  // namespace zorvat::piecetest
