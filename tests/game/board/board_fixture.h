#pragma once
#include <initializer_list>

#include "assets/sounds.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "scenes/piece_templates.h"
#include "support/game_scene_test.h"

namespace zorvat::testing {

// The same seed every test: the random set-ups are reproducible.
class BoardTest : public GameSceneTest {
 protected:
  BoardTest() { eng::SeedRandom(20240611); }
};

}  // namespace zorvat::testing
