/*
 * Maps between logical pixels and world units about the screen's centre; ScreenToWorld divides by
 * PixelsPerUnit, so screenSize must be set first.
 */
#include "engine/camera.h"

namespace eng {

Vec3 Camera::ScreenToWorld(Vec3 s) const {
  float ppu = PixelsPerUnit();
  return {position.x + (s.x - screenSize.x / 2) / ppu, position.y - (s.y - screenSize.y / 2) / ppu,
          position.z + s.z};
}

Vec2 Camera::WorldToScreen(Vec3 w) const {
  float ppu = PixelsPerUnit();
  return {screenSize.x / 2 + (w.x - position.x) * ppu, screenSize.y / 2 - (w.y - position.y) * ppu};
}

}  // namespace eng
