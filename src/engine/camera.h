#pragma once
#include "engine/math.h"

namespace eng {

// Orthographic camera looking along +z at the plane z = 0. Screen
// coordinates are logical pixels, origin top-left, y down; world y is up.
struct Camera {
  Vec3 position{0, 0.5f, -10};
  float orthoSize = 7.5f;  // half the visible height, world units
  Vec2 screenSize{0, 0};  // the backend sets the game's logical screen

  float PixelsPerUnit() const { return screenSize.y / (2 * orthoSize); }
  // A screen point at `depth` in front of the camera: z = camera z + depth.
  Vec3 ScreenToWorld(Vec3 screen) const;
  Vec2 WorldToScreen(Vec3 world) const;
};

}  // namespace eng
