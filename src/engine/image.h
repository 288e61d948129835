#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

// A CPU-side RGBA8 picture (straight alpha). Backends upload it once and
// cache the upload by `id`; bump `version` after changing pixels.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAABBGGRR little-endian bytes R,G,B,A
  uint64_t id = NextId();
  uint64_t version = 0;
  std::string debugName;

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {}
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }

  static uint32_t Pack(Color c);
  static Color Unpack(uint32_t p);
  // Source-over blend of `c` with coverage `cov` (0..1) into pixel (x, y).
  void Blend(int x, int y, Color c, float cov);

 private:
  static uint64_t NextId();
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace eng
