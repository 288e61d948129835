#pragma once
#include "engine/math.h"

// The game's colours, shared by the drawn art, the widgets and the desktop
// stand-ins, so that a ring, a character and a caption of one colour match.
namespace zorvat::palette {

inline constexpr eng::Color kInk = eng::Color::Rgb(43, 29, 20);
inline constexpr eng::Color kIvory = eng::Color::Rgb(250, 241, 222);
inline constexpr eng::Color kGold = eng::Color::Rgb(233, 190, 92);
inline constexpr eng::Color kRed = eng::Color::Rgb(176, 38, 32);
inline constexpr eng::Color kJade = eng::Color::Rgb(94, 170, 140);
inline constexpr eng::Color kMuted = eng::Color::Rgb(120, 100, 80);

}  // namespace zorvat::palette
