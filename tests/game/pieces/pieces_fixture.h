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
#include "support/game_scene_test.h"

namespace zorvat::piecetest {

using testing::SceneOf;
using testing::World;
inline const char* SceneFor(int mode) { return SceneOf(mode); }
using Put = testing::GameSceneTest::Put;

class PiecesTest : public testing::GameSceneTest {
 protected:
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

  int CountTokens() const { return CountUnderController<Dianjiangling>(); }
  int Played(const eng::ClipPtr& clip) { return Plays(clip); }
  // Sounds started since the last Mark().
  void Mark() { app.audio().Clear(); }
};

}  // namespace zorvat::piecetest
