#pragma once
#include <cmath>

#include "engine/object.h"
#include "game/board/rules.h"

// Where board holes stand in the scene: hole (x, y) at (x - 3, y - 3, 0).
namespace zorvat {

inline eng::Vec3 HolePosition(int x, int y) { return {float(x - 3), float(y - 3), 0}; }
inline eng::Vec3 HolePosition(rules::Cell c) { return HolePosition(c.x, c.y); }

// The hole a marker stands on; markers are placed exactly on holes.
inline rules::Cell MarkerHole(const eng::GameObject* marker) {
  const eng::Vec3 p = marker->position();
  return {static_cast<int>(std::trunc(p.x)) + 3, static_cast<int>(std::trunc(p.y)) + 3};
}

}  // namespace zorvat
