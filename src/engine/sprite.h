#pragma once
#include <string>

#include "engine/image.h"
#include "engine/object.h"

namespace eng {

// Draws an image centred on the object's world position, `size` world units
// wide and high (times the object's scale). An optional glyph is drawn on top
// of it, centred, in the same sorting layer.
class SpriteRenderer : public Component {
 public:
  ImagePtr image;
  Vec2 size{1, 1};
  Color color{1, 1, 1, 1};
  int sortingOrder = 0;

  std::string glyph;           // e.g. a piece's character
  float glyphSize = 0.5f;      // world units
  Color glyphColor{0, 0, 0, 1};
  bool glyphSerif = true;
};

// What the pointer can hit in the world. Picked by highest sorting order of
// the object's SpriteRenderer, then by the later object in scene order.
class Collider : public Component {
 public:
  enum class Shape { Circle, Box };
  Shape shape = Shape::Circle;
  float radius = 0.5f;     // circle, world units (times scale)
  Vec2 size{1, 1};         // box, world units (times scale)
  bool Contains(Vec3 worldPoint) const;
};

}  // namespace eng
