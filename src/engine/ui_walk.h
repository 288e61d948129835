#pragma once
// Internal: walks the widget trees in drawing order, placing each widget.
#include "engine/engine.h"
#include "engine/ui.h"

namespace eng::detail {

struct Placement {
  Rect rect;          // screen pixels
  float kx = 1, ky = 1;  // screen pixels per canvas pixel
  Rect clip;
  bool clipped = false;
};

struct UiVisitor {
  virtual ~UiVisitor() = default;
  virtual void Node(GameObject* obj, const Placement& p) = 0;
  virtual void PushClip(const Rect& r) {}
  virtual void PopClip() {}
};

// World canvases first, then screen canvases; each in sorting order, then
// tree order; inside a canvas, parents before children.
void WalkCanvases(const Engine& engine, UiVisitor& v);
Placement PlacementOf(const GameObject* obj);
Rect Intersect(const Rect& a, const Rect& b);

}  // namespace eng::detail
