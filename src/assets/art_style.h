#pragma once
// Internal to the art files: the drawn look's own colours, the light, the
// wood grain and the gold that every family of pictures shares.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "assets/generate.h"
#include "assets/palette.h"
#include "assets/raster.h"

namespace zorvat::art::gen {
namespace {

using namespace raster;
constexpr float kPi = 3.14159265f;

const Color kWoodLight = Color::Rgb(219, 166, 104);
const Color kWoodDark = Color::Rgb(150, 90, 45);
const Color kWoodDeep = Color::Rgb(66, 36, 18);
const Color kIvoryHi = Color::Rgb(255, 251, 240);
const Color kIvoryLo = Color::Rgb(234, 216, 184);
const Color kIvorySide = Color::Rgb(190, 160, 118);
const Color kInk = palette::kInk;
const Color kRingRed = palette::kRed;
const Color kLacquerHi = Color::Rgb(206, 56, 40);
const Color kLacquerLo = Color::Rgb(124, 20, 16);
const Color kGoldHi = Color::Rgb(255, 236, 165);
const Color kGold = palette::kGold;
const Color kGoldLo = Color::Rgb(150, 100, 36);
const Color kJade = palette::kJade;
const Color kJadeHi = Color::Rgb(215, 250, 228);
const Color kBlack = {0.04f, 0.025f, 0.015f, 1};

// Light comes from the top left; world y is up.
constexpr float kLx = -0.6f, kLy = 0.8f;

inline int ClampSize(int v) { return std::clamp(v, 1, 4096); }

// Warm wood: rings bent by slow noise (kept on a coarse grid), fibres along
// x per pixel. Pixel (px, py) is at u = (px - ox) / scale, v = (oy - py) / scale.
class WoodGrain {
 public:
  WoodGrain(int w, int h, float ox, float oy, float scale, uint32_t seed)
      : w_(w), ox_(ox), oy_(oy), inv_(1.0f / scale), seed_(seed),
        warp_(w, h, 8, [&](float x, float y) {
          float u = (x - ox) / scale, v = (oy - y) / scale;
          return Fbm(u * 0.30f, v * 0.75f, 2, seed) * 2.6f;
        }),
        mottle_(w, h, 8, [&](float x, float y) {
          float u = (x - ox) / scale, v = (oy - y) / scale;
          return ValueNoise(u * 1.1f + 3, v * 1.6f, seed + 11);
        }),
        warpRow_(w), mottleRow_(w), fibreRow_(w), row_(w) {}

  // The wood under pixel centre (px, py); rows are made whole and kept, so
  // read them in scan order.
  Color At(float px, float py) const {
    int y = FloorInt(py);
    if (y != rowY_) FillRow(y);
    return row_[std::clamp(FloorInt(px), 0, w_ - 1)];
  }

 private:
  void FillRow(int y) const {
    rowY_ = y;
    float py = y + 0.5f;
    float v = (oy_ - py) * inv_;
    warp_.Row(0.5f, py, w_, warpRow_.data());
    mottle_.Row(0.5f, py, w_, mottleRow_.data());
    ValueNoiseRow((0.5f - ox_) * inv_ * 1.3f, inv_ * 1.3f, v * 22.0f, seed_ + 7, w_, fibreRow_.data());
    for (int x = 0; x < w_; ++x) {
      float u = (x + 0.5f - ox_) * inv_;
      float ring = v * 2.3f + warpRow_[x] + u * 0.03f;
      float f = ring - float(FloorInt(ring));
      float s = 4 * f * (1 - f);  // a smooth bump per ring
      float lines = s * s * s;
      float t = 0.08f + 0.40f * lines + 0.24f * fibreRow_[x] + 0.28f * mottleRow_[x];
      row_[x] = Mix(kWoodLight, kWoodDark, Clamp01(t));
    }
  }

  int w_;
  float ox_, oy_, inv_;
  uint32_t seed_;
  CoarseField warp_, mottle_;
  mutable std::vector<float> warpRow_, mottleRow_, fibreRow_;
  mutable std::vector<Color> row_;
  mutable int rowY_ = INT32_MIN;
};

// Gold with a metallic sheen from a 0..1 height (0 top).
inline Color Metal(float t) {
  t = Clamp01(t);
  if (t < 0.45f) return Mix(kGoldHi, kGold, t / 0.45f);
  return Mix(kGold, kGoldLo, (t - 0.45f) / 0.55f);
}

}  // namespace
}  // namespace zorvat::art::gen
