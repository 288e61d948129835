/*
 * Tests whether a world point falls on a collider, looking at x and y only; points on the edge
 * count.
 */
#include "engine/sprite.h"

#include <cmath>

namespace eng {

bool Collider::Contains(Vec3 p) const {
  Vec3 c = gameObject()->position();
  Vec3 s = gameObject()->lossyScale();
  float dx = p.x - c.x, dy = p.y - c.y;
  if (shape == Shape::Circle) {
    // The larger axis scale wins: radius 0.5 at scale (2, 1) reaches 1.
    float r = radius * std::max(std::fabs(s.x), std::fabs(s.y));
    return dx * dx + dy * dy <= r * r;
  }
  return std::fabs(dx) <= size.x * std::fabs(s.x) / 2 && std::fabs(dy) <= size.y * std::fabs(s.y) / 2;
}

}  // namespace eng
