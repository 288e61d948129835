#include "app/game_window.h"

#include "contract/screen.h"

namespace zorvat::app {

eng::sdl::FontRequest GameFonts() {
  eng::sdl::FontRequest r;
  r.sansFamily = "Noto Sans CJK SC";
  r.serifFamily = "Noto Serif CJK SC:bold";
  // The pieces and the adviser's address: a face without them will not do.
  r.probe = U"卒车马炮主公";
  r.script = "Chinese";
  r.familySuffix = " SC";  // the Simplified Chinese face of a collection
  r.missingHint = "; install the Debian package fonts-noto-cjk or set fontPath in settings.json";
  return r;
}

eng::sdl::WindowOptions GameWindow() {
  eng::sdl::WindowOptions o;
  o.title = "Zorvat";
  o.width = o.logicalWidth = screen::kWidth;
  o.height = o.logicalHeight = screen::kHeight;
  o.fonts = GameFonts();
  return o;
}

}  // namespace zorvat::app
