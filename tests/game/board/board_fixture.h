#pragma once
#include <initializer_list>

#include "assets/sounds.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "game/solver/adviser.h"
#include "scenes/piece_templates.h"
#include "support/game_scene_test.h"

namespace zorvat::testing {

// The same seed every test: the random set-ups are reproducible.
class BoardTest : public GameSceneTest {
 protected:
  BoardTest() { eng::SeedRandom(20240611); }

  // Plays the first legal move of the board as the player would, by a drag.
  void PlayFirstMove() {
    const auto moves = solver::LegalMoves(gc->Record().board);
    ASSERT_FALSE(moves.empty());
    Drag(moves.front().from, moves.front().to);
  }
};

}  // namespace zorvat::testing
