#pragma once
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backend/sdl/fonts.h"
#include "app/game_window.h"

namespace zorvat::testing {

// SDL without a display: the dummy video driver and its software renderer.
inline void UseDummyVideo() { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }

// TTF and the game's fonts, for tests that draw or measure text.
class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    fonts = std::make_shared<eng::sdl::FontLibrary>();
    std::string error;
    ASSERT_TRUE(fonts->Init("", "", zorvat::app::GameFonts(), error)) << error;
  }
  static void TearDownTestSuite() {
    fonts.reset();
    TTF_Quit();
  }
  static inline std::shared_ptr<eng::sdl::FontLibrary> fonts;
};

}  // namespace zorvat::testing
