#pragma once
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

namespace eng {

class Engine;

// What one frame shows, flattened in painter's order, in screen pixels.
// Backends only execute it; an unchanged list means nothing to redraw.
struct DrawItem {
  enum Kind { Quad, Text, Ribbon, ClipPush, ClipPop } kind = Quad;
  Rect dest;
  ImagePtr image;  // Quad: none means a solid rectangle
  Color color{1, 1, 1, 1};
  // Text
  std::string text;
  float fontSize = 0;
  int align = 1;   // 0 left, 1 centre, 2 right
  int valign = 1;  // 0 top, 1 middle, 2 bottom
  bool wrap = false, bold = false, serif = false, shadow = false;
  // Ribbon: points and per-point half widths and colours
  std::vector<Vec2> points;
  std::vector<float> widths;
  std::vector<Color> colors;

  bool operator==(const DrawItem& o) const;
};

struct DrawList {
  std::vector<DrawItem> items;
  bool operator==(const DrawList& o) const { return items == o.items; }
};

// World sprites by sorting order, trails under their sprites' layer, world
// canvases, then the screen canvases in tree order.
void BuildDrawList(const Engine& engine, DrawList& out);

}  // namespace eng
