#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"

// A tiny software rasteriser for the procedural art: a premultiplied float
// canvas, signed-distance shapes with one-pixel anti-aliasing, value noise.
// Distances are in pixels; negative inside.
namespace zorvat::raster {

using eng::Color;

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline Color Mix(Color a, Color b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
inline Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// Pixel coverage of a shape whose edge is at distance d (one-pixel ramp).
inline float Cov(float d) { return Clamp01(0.5f - d); }
// Soft falloff across [-blur, blur]: 1 well inside, exactly 0 beyond blur.
inline float Soft(float d, float blur) { return 1.0f - SmoothStep(-blur, blur, d); }

// ---- signed distances
inline float SdCircle(float x, float y, float cx, float cy, float r) {
  return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}
// Box centred at (cx, cy) with half extents (hx, hy) and corner radius r.
inline float SdRoundBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
  float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
// Union that fillets the seam with radius ~k.
inline float SmoothMin(float a, float b, float k) {
  float h = Clamp01(0.5f + 0.5f * (b - a) / k);
  return Mix(b, a, h) - k * h * (1 - h);
}
// Distance to the segment (ax, ay)-(bx, by), minus half width w.
inline float SdSegment(float x, float y, float ax, float ay, float bx, float by, float w) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float h = Clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
  float ex = px - dx * h, ey = py - dy * h;
  return std::sqrt(ex * ex + ey * ey) - w;
}
// Regular star with `n` points, outer radius r, inner radius ri (approximate distance).
float SdStar(float x, float y, float cx, float cy, float r, float ri, int n, float rot = 0);

// ---- noise (deterministic; seed picks an independent field)
inline int FloorInt(float v) {
  int i = int(v);
  return i - (float(i) > v);
}
inline float Hash01(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xffffff) * (1.0f / float(0xffffff));
}
// 0..1, lattice step 1. Inline: it is the inner loop of every texture.
inline float ValueNoise(float x, float y, uint32_t seed) {
  int ix = FloorInt(x), iy = FloorInt(y);
  float tx = x - float(ix), ty = y - float(iy);
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}
float Fbm(float x, float y, int octaves, uint32_t seed);  // 0..1
// ValueNoise(x0 + i * dx, y) for i in [0, n): one lattice row, so the hashes
// are made once per cell rather than once per pixel.
void ValueNoiseRow(float x0, float dx, float y, uint32_t seed, int n, float* out);

// A smooth field sampled every `step` pixels and read back bilinearly:
// low-frequency noise costs one lookup per pixel instead of several octaves.
class CoarseField {
 public:
  template <class F>
  CoarseField(int w, int h, int step, F&& f)
      : inv_(1.0f / float(step)), gw_(w / step + 2), gh_(h / step + 2) {
    v_.resize(size_t(gw_) * gh_);
    for (int j = 0; j < gh_; ++j)
      for (int i = 0; i < gw_; ++i) v_[size_t(j) * gw_ + i] = f(float(i * step), float(j * step));
  }
  // At(x0 + i, y) for i in [0, n), walking the cells instead of looking
  // each pixel up.
  void Row(float x0, float y, int n, float* out) const {
    float fy = std::clamp(y * inv_, 0.0f, float(gh_ - 1) - 0.001f);
    int j = int(fy);
    float ty = fy - j;
    const float* r0 = &v_[size_t(j) * gw_];
    const float* r1 = r0 + gw_;
    for (int k = 0; k < n; ++k) {
      float fx = std::clamp((x0 + k) * inv_, 0.0f, float(gw_ - 1) - 0.001f);
      int i = int(fx);
      float tx = fx - i;
      float a = Mix(r0[i], r1[i], ty), b = Mix(r0[i + 1], r1[i + 1], ty);
      out[k] = Mix(a, b, tx);
    }
  }
  float At(float x, float y) const {
    float fx = std::clamp(x * inv_, 0.0f, float(gw_ - 1) - 0.001f);
    float fy = std::clamp(y * inv_, 0.0f, float(gh_ - 1) - 0.001f);
    int i = int(fx), j = int(fy);
    float tx = fx - i, ty = fy - j;
    const float* r0 = &v_[size_t(j) * gw_ + i];
    const float* r1 = r0 + gw_;
    return Mix(Mix(r0[0], r0[1], tx), Mix(r1[0], r1[1], tx), ty);
  }

 private:
  float inv_;
  int gw_, gh_;
  std::vector<float> v_;
};

// Packs a straight-alpha colour to RGBA8 with dither `d` (0..1 of a step).
inline uint32_t PackDithered(Color c, float d) {
  float a = Clamp01(c.a);
  uint32_t ab = uint32_t(a * 255.0f + 0.5f);
  if (ab == 0) return 0;  // stays exactly transparent
  auto q = [d](float v) { return uint32_t(std::clamp(v * 255.0f + d, 0.0f, 255.0f)); };
  return q(c.r) | (q(c.g) << 8) | (q(c.b) << 16) | (ab << 24);
}
inline float Dither(int x, int y) {
  // 4x4 Bayer matrix, in units of one 8-bit step.
  static constexpr float kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  return (kBayer[(y & 3) * 4 + (x & 3)] + 0.5f) / 16.0f;
}

// A one-layer picture: the same Paint calls as a Canvas, packed straight
// into the image with no float buffer. Only one pass may touch a pixel.
class Direct {
 public:
  Direct(int w, int h) : img_(std::make_shared<eng::Image>(w, h)) {}
  template <class F>
  void PaintAll(F&& f) {
    for (int y = 0; y < img_->height; ++y)
      for (int x = 0; x < img_->width; ++x) {
        Color c = f(x + 0.5f, y + 0.5f);
        if (c.a > 0) img_->at(x, y) = PackDithered(c, Dither(x, y));
      }
  }
  eng::ImagePtr ToImage(std::string name) {
    img_->debugName = std::move(name);
    return img_;
  }

 private:
  std::shared_ptr<eng::Image> img_;
};

// Premultiplied RGBA float canvas.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0.0f) {}
  int width() const { return w_; }
  int height() const { return h_; }

  // Source-over of a straight-alpha colour whose alpha already includes coverage.
  void Over(int x, int y, Color c) {
    float a = c.a;
    if (a <= 0) return;
    if (a > 1) a = 1;
    float* p = &px_[(size_t(y) * w_ + x) * 4];
    float k = 1 - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
  }
  // Multiplies the alpha (and premultiplied colour) of a pixel: for cut-outs.
  void Mask(int x, int y, float k) {
    float* p = &px_[(size_t(y) * w_ + x) * 4];
    for (int i = 0; i < 4; ++i) p[i] *= k;
  }
  float AlphaAt(int x, int y) const { return px_[(size_t(y) * w_ + x) * 4 + 3]; }

  // Calls f(px, py) -> Color (straight, alpha = coverage * opacity) for each
  // pixel centre in [x0, x1) x [y0, y1), clipped to the canvas.
  template <class F>
  void Paint(int x0, int y0, int x1, int y1, F&& f) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Color c = f(x + 0.5f, y + 0.5f);
        if (c.a > 0) Over(x, y, c);
      }
  }
  template <class F>
  void PaintAll(F&& f) { Paint(0, 0, w_, h_, f); }

  // Straight-alpha RGBA8 with a little ordered dither against banding.
  eng::ImagePtr ToImage(std::string name) const;

 private:
  int w_, h_;
  std::vector<float> px_;
};

}  // namespace zorvat::raster
