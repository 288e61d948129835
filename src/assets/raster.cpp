/*
 * Holds the heavier parts of the rasteriser: a star distance, layered and row-wise value noise,
 * and the final packing of a canvas into an image. The noise functions keep no state, so equal
 * arguments give equal fields. ToImage reads the premultiplied floats that earlier paint calls
 * left and does not change them.
 */
#include "assets/raster.h"

#include <climits>
#include <memory>

namespace zorvat::raster {

float SdStar(float x, float y, float cx, float cy, float r, float ri, int n, float rot) {
  constexpr float kPi = 3.14159265f;
  float px = x - cx, py = y - cy;
  float len = std::sqrt(px * px + py * py);
  float an = kPi / float(n);
  // Angle from "up" (screen y down), folded into one half point of the star.
  float a = std::atan2(px, -py) - rot;
  // With n = 5 the half point is 36 degrees, so 50 degrees folds to 22, its distance from the tip
  // at 72.
  float b = std::fmod(a, 2 * an);
  if (b < 0) b += 2 * an;
  b = std::fabs(b - an);
  b = an - b;  // 0 at a point's tip, an at the notch between points
  float qx = len * std::cos(b), qy = len * std::sin(b);
  float v0x = r, v0y = 0;
  float v1x = ri * std::cos(an), v1y = ri * std::sin(an);
  float ex = v1x - v0x, ey = v1y - v0y;
  float wx = qx - v0x, wy = qy - v0y;
  float h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
  float dx = wx - ex * h, dy = wy - ey * h;
  float d = std::sqrt(dx * dx + dy * dy);
  // Origin side of the edge is inside.
  float side = ex * wy - ey * wx;
  return side > 0 ? -d : d;
}

float Fbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + uint32_t(i) * 101u);
    norm += amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amp *= 0.5f;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that keeps the result in 0..1. It
  // needs at least one octave, or this is 0 / 0.
  return sum / norm;
}

void ValueNoiseRow(float x0, float dx, float y, uint32_t seed, int n, float* out) {
  int iy = FloorInt(y);
  float ty = y - float(iy);
  ty = ty * ty * (3 - 2 * ty);
  int cell = INT32_MIN;
  float a = 0, b = 0;
  for (int i = 0; i < n; ++i) {
    float x = x0 + i * dx;
    int ix = FloorInt(x);
    if (ix != cell) {
      // y is fixed along the row, so both cell edges can be blended vertically here, leaving one
      // Mix per pixel.
      cell = ix;
      a = Mix(Hash01(ix, iy, seed), Hash01(ix, iy + 1, seed), ty);
      b = Mix(Hash01(ix + 1, iy, seed), Hash01(ix + 1, iy + 1, seed), ty);
    }
    float tx = x - float(ix);
    tx = tx * tx * (3 - 2 * tx);
    out[i] = Mix(a, b, tx);
  }
}

eng::ImagePtr Canvas::ToImage(std::string name) const {
  auto img = std::make_shared<eng::Image>(w_, h_);
  img->debugName = std::move(name);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const float* p = &px_[(size_t(y) * w_ + x) * 4];
      // Also keeps the division below away from zero.
      if (p[3] <= 0) continue;
      // Undoes the premultiplication: red stored as 0.25 at alpha 0.5 packs as 0.5.
      float inv = 1.0f / std::min(p[3], 1.0f);
      img->at(x, y) = PackDithered({p[0] * inv, p[1] * inv, p[2] * inv, p[3]}, Dither(x, y));
    }
  return img;
}

}  // namespace zorvat::raster
