#pragma once
#include "contract/screen.h"
#include "engine/backend/headless/headless.h"

namespace zorvat::testing {

// The headless driver on the game's own logical screen.
class GameHeadless : public eng::testing::HeadlessApp {
 public:
  GameHeadless() : HeadlessApp({float(screen::kWidth), float(screen::kHeight)}) {}
};

}  // namespace zorvat::testing
