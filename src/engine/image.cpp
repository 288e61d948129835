/*
 * Converts colours between floats and packed pixels, and blends into a picture one pixel at a
 * time. Blending leaves `version` alone, so the caller must bump it.
 */
#include "engine/image.h"

#include <algorithm>
#include <atomic>

namespace eng {

uint64_t Image::NextId() {
  // Atomic, so images made on several threads get distinct ids.
  static std::atomic<uint64_t> next{1};
  return next++;
}

static uint32_t ToByte(float v) {
  // Adding 0.5 rounds to nearest: 0.5 becomes 128.
  return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

uint32_t Image::Pack(Color c) {
  return ToByte(c.r) | (ToByte(c.g) << 8) | (ToByte(c.b) << 16) | (ToByte(c.a) << 24);
}

Color Image::Unpack(uint32_t p) {
  return {float(p & 0xff) / 255.0f, float((p >> 8) & 0xff) / 255.0f,
          float((p >> 16) & 0xff) / 255.0f, float((p >> 24) & 0xff) / 255.0f};
}

void Image::Blend(int x, int y, Color c, float cov) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  float sa = std::clamp(c.a * cov, 0.0f, 1.0f);
  if (sa <= 0) return;
  Color d = Unpack(at(x, y));
  float oa = sa + d.a * (1 - sa);
  Color o{0, 0, 0, oa};
  if (oa > 0) {
    // Dividing by the result's alpha brings the weighted sum back to straight alpha.
    o.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    o.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    o.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
  }
  at(x, y) = Pack(o);
}

}  // namespace eng
