#pragma once
#include "engine/backend/sdl/sdl_app.h"

// What this game asks of the SDL backend: its title, the portrait logical
// screen and the Chinese faces with the characters it draws.
namespace zorvat::app {

eng::sdl::FontRequest GameFonts();
// The window at the logical screen's size, with GameFonts().
eng::sdl::WindowOptions GameWindow();

}  // namespace zorvat::app
