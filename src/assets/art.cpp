#include "assets/art.h"

#include <climits>
#include <map>
#include <mutex>
#include <tuple>

#include "assets/generate.h"
#include "assets/palette.h"
#include "assets/raster.h"

namespace zorvat::art {
namespace gen {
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

int ClampSize(int v) { return std::clamp(v, 1, 4096); }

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
Color Metal(float t) {
  t = Clamp01(t);
  if (t < 0.45f) return Mix(kGoldHi, kGold, t / 0.45f);
  return Mix(kGold, kGoldLo, (t - 0.45f) / 0.55f);
}

// ---------------------------------------------------------------- board

float CrossSd(float u, float v) {
  float a = SdRoundBox(u, v, 0, 0, 3.7f, 1.7f, 0.45f);
  float b = SdRoundBox(u, v, 0, 0, 1.7f, 3.7f, 0.45f);
  return SmoothMin(a, b, 0.35f);
}

bool IsHole(int x, int y) { return (x >= -1 && x <= 1) || (y >= -1 && y <= 1); }

// Distance to the ink lines joining neighbouring holes.
float GridLineDistance(float u, float v) {
  auto line = [](float along, float across) {
    int j = std::clamp(FloorInt(across + 0.5f), -3, 3);
    float ext = (j >= -1 && j <= 1) ? 3.0f : 1.0f;
    float e = std::fabs(across - float(j));
    float d = std::fabs(along) - ext;
    return d <= 0 ? e : std::sqrt(d * d + e * e);
  };
  return std::min(line(u, v), line(v, u));
}

}  // namespace

eng::ImagePtr Board() {
  const int W = int(kBoardUnits * kBoardPx + 0.5f);
  const float ppu = float(W) / kBoardUnits;
  Direct cv(W, W);
  const WoodGrain wood(W, W, W * 0.5f, W * 0.5f, ppu, 1234u);
  auto toU = [&](float px) { return (px - W * 0.5f) / ppu; };
  auto toV = [&](float py) { return (W * 0.5f - py) / ppu; };
  const float rh = 0.30f, chamfer = 0.055f;

  cv.PaintAll([&](float px, float py) {
    float u = toU(px), v = toV(py);
    float au = std::fabs(u), av = std::fabs(v);
    // Well inside a cut-away corner there is neither wood nor shadow.
    if (au > 1.95f && av > 1.95f) return Color{0, 0, 0, 0};
    // Deep inside an arm nothing depends on the exact distance.
    bool deep = (au < 3.2f && av < 1.2f) || (au < 1.2f && av < 3.2f);
    float d = deep ? -0.5f : CrossSd(u, v);
    // Soft shadow under the slab, down and to the right.
    Color shadow{0, 0, 0, 0};
    if (d > -0.01f) {
      float ds = CrossSd(u - 0.04f, v + 0.06f);
      shadow = WithAlpha(kBlack, 0.5f * Soft(ds, 0.06f));
    }
    float cov = Cov(d * ppu);
    if (cov <= 0) return shadow;
    const Color grain = wood.At(px, py);
    Color c = grain;
    // A gentle fall of light across the slab.
    c = Scale(c, 1.04f + 0.025f * (kLx * u + kLy * v) / 3.7f);

    // Rounded bevel along the outline, lit from the top left.
    const float bw = 0.16f;
    if (d > -bw) {
      const float e = 0.01f;
      float nx = CrossSd(u + e, v) - CrossSd(u - e, v);
      float ny = CrossSd(u, v + e) - CrossSd(u, v - e);
      float n = std::sqrt(nx * nx + ny * ny) + 1e-6f;
      float lit = (nx * kLx + ny * kLy) / n;
      float t = 1 + d / bw;
      c = Scale(c, 1 + 0.42f * lit * t * t);
      c = Mix(c, kWoodDeep, 0.65f * SmoothStep(-0.045f, 0.0f, d));
    }
    // Inlaid groove following the outline.
    float g = d + 0.30f;
    if (std::fabs(g + 0.02f) < 0.08f) {
      c = Mix(c, kWoodDeep, 0.55f * Cov((std::fabs(g) - 0.016f) * ppu));
      c = Mix(c, kWoodLight, 0.35f * Cov((std::fabs(g + 0.035f) - 0.008f) * ppu));
    }

    // Ink lines between holes, as on a chess board.
    float gl = GridLineDistance(u, v) - 0.02f;
    if (gl < 0.05f) c = Mix(c, kWoodDeep, 0.55f * Cov(gl * ppu));

    // The nearest carved hole.
    int hx = std::clamp(FloorInt(u + 0.5f), -3, 3), hy = std::clamp(FloorInt(v + 0.5f), -3, 3);
    if (IsHole(hx, hy)) {
      float du = u - hx, dv = v - hy;
      float r = std::sqrt(du * du + dv * dv);
      if (r < rh + 0.08f) {
        // Darkened lip around the cut.
        float lip = 1 - Clamp01((r - rh) / 0.08f);
        c = Scale(c, 1 - 0.22f * lip * lip);
        // Chamfer: dark where it faces away from the light.
        float rx = du / (r + 1e-6f), ry = dv / (r + 1e-6f);
        float lit = -(rx * kLx + ry * kLy);
        Color ch = Scale(grain, 0.80f + 0.45f * lit);
        c = Mix(c, ch, Cov((r - rh) * ppu));
        // Floor, with the rim's shadow on its upper-left part.
        float inner = rh - chamfer;
        float lightPool = Soft(SdCircle(u, v, hx + 0.07f, hy - 0.07f, inner - 0.05f) * ppu,
                               0.07f * ppu);
        Color floor = Mix(Scale(kWoodDeep, 0.55f), Scale(kWoodDark, 0.72f), 0.75f * lightPool);
        c = Mix(c, floor, Cov((r - inner) * ppu));
      }
    }
    if (cov >= 1) return c;
    // Outline pixel: the slab over its own shadow.
    float a = cov + shadow.a * (1 - cov);
    Color o = Mix(shadow, c, cov / a);
    return WithAlpha(o, a);
  });
  return cv.ToImage("board");
}

// ---------------------------------------------------------------- pieces and markers

eng::ImagePtr PieceDisc(int type) { return PieceDiscAt(type, int(0.9f * kWorldPx + 0.5f)); }

eng::ImagePtr PieceDiscAt(int type, int size) {
  const int S = ClampSize(size);
  const float c = S * 0.5f;
  const float R = S * 0.435f;  // top face
  const float side = S * 0.035f;
  Canvas cv(S, S);
  // Contact shadow.
  cv.PaintAll([&](float x, float y) {
    float d = SdCircle(x, y, c, c + side + 0.5f, R);
    return WithAlpha(kBlack, 0.45f * Soft(d, S * 0.022f));
  });
  // The disc's edge, seen below the face.
  cv.PaintAll([&](float x, float y) {
    float d = SdCircle(x, y, c, c + side, R);
    float t = Clamp01((y - (c - R)) / (2 * R));
    return WithAlpha(Mix(kIvorySide, Scale(kIvorySide, 0.72f), t), Cov(d));
  });
  const bool promoted = type >= 1 && type <= 3;
  const Color ring = promoted ? kRingRed : kInk;
  cv.PaintAll([&](float x, float y) {
    float d = SdCircle(x, y, c, c, R);
    float cov = Cov(d);
    if (cov <= 0) return Color{0, 0, 0, 0};
    float dx = (x - c) / R, dy = (y - c) / R;
    // Ivory dome: brightest up and to the left.
    float hl = Clamp01(1 - std::sqrt((dx + 0.35f) * (dx + 0.35f) + (dy + 0.4f) * (dy + 0.4f)) * 0.75f);
    Color col = Mix(kIvoryLo, kIvoryHi, hl);
    col = Scale(col, 0.97f + 0.05f * ValueNoise(x * 0.09f, y * 0.09f, 77u + uint32_t(type)));
    // Rolled rim.
    float rim = SmoothStep(-R * 0.14f, 0, d);
    float lit = -(dx * -kLx + dy * kLy);  // screen y down
    col = Scale(col, 1 + rim * (0.22f * lit - 0.06f));
    // Engraved ring: coloured groove with a thin light lip inside it.
    float rr = std::sqrt(dx * dx + dy * dy);
    float ringR = 0.83f, ringW = promoted ? 0.055f : 0.05f;
    col = Mix(col, Scale(kIvoryHi, 1.0f), 0.6f * Cov((std::fabs(rr - ringR + ringW + 0.02f) - 0.012f) * R));
    col = Mix(col, ring, Cov((std::fabs(rr - ringR) - ringW * 0.5f) * R));
    if (promoted)  // a second fine line marks rank
      col = Mix(col, kGoldLo, 0.85f * Cov((std::fabs(rr - 0.93f) - 0.012f) * R));
    return WithAlpha(col, cov);
  });
  return cv.ToImage(promoted ? "piece_promoted" : "piece_soldier");
}

eng::ImagePtr OwnHoleMarker() {
  const int S = kWorldPx;
  const float c = S * 0.5f;
  Direct cv(S, S);
  const float R = S * 0.43f, w = S * 0.03f;
  cv.PaintAll([&](float x, float y) {
    float r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
    float d = std::fabs(r - R) - w;
    // Warm glow around the band, gone before the image edge.
    float glow = d > 0 ? std::pow(Clamp01(1 - d / (S * 0.035f)), 2.0f) * 0.55f : 0.0f;
    Color out = WithAlpha(kGold, glow);
    float cov = Cov(d);
    if (cov > 0) {
      // Across the band: bright at its top edge, darker below, like a bevelled ring.
      float across = Clamp01((r - (R - w)) / (2 * w));
      float top = Clamp01((y - (c - R)) / (2 * R));
      Color m = Metal(0.25f + 0.5f * top + 0.3f * (across - 0.5f));
      out = Mix(out, m, cov);
      out.a = std::max(glow, cov);
    }
    float inner = std::fabs(r - (R - w * 2.6f)) - S * 0.006f;
    if (Cov(inner) > 0 && cov <= 0) out = Mix(out, WithAlpha(kGold, 0.8f), Cov(inner));
    return out;
  });
  return cv.ToImage("own_hole_marker");
}

eng::ImagePtr LandingMarker() {
  const int S = kWorldPx;
  const float c = S * 0.5f;
  Direct cv(S, S);
  const float dotR = S * 0.13f, glowR = S * 0.42f;
  cv.PaintAll([&](float x, float y) {
    float r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
    float g = Clamp01(1 - r / glowR);
    Color out = WithAlpha(kJade, 0.55f * g * g);
    float cov = Cov(r - dotR);
    if (cov > 0) {
      float hl = Clamp01(1 - std::sqrt((x - c + dotR * 0.35f) * (x - c + dotR * 0.35f) +
                                       (y - c + dotR * 0.4f) * (y - c + dotR * 0.4f)) / dotR);
      Color dot = Mix(Scale(kJade, 0.9f), kJadeHi, hl * 0.85f);
      out = Mix(out, WithAlpha(dot, 0.92f), cov);
    }
    return out;
  });
  return cv.ToImage("landing_marker");
}

eng::ImagePtr TokenTablet() {
  const int W = int(0.6f * kWorldPx + 0.5f), H = int(0.8f * kWorldPx + 0.5f);
  const float cx = W * 0.5f, cy = H * 0.5f;
  const float hx = W * 0.5f - 3, hy = H * 0.5f - 3, r = W * 0.12f;
  Canvas cv(W, H);
  cv.PaintAll([&](float x, float y) {
    float d = SdRoundBox(x, y, cx + 1, cy + 2, hx, hy, r);
    return WithAlpha(kBlack, 0.45f * Soft(d, 2.0f));
  });
  cv.PaintAll([&](float x, float y) {
    float d = SdRoundBox(x, y, cx, cy, hx, hy, r);
    float cov = Cov(d);
    if (cov <= 0) return Color{0, 0, 0, 0};
    float t = (y - (cy - hy)) / (2 * hy);
    Color col = Mix(kLacquerHi, kLacquerLo, t);
    // Lacquer gloss: a soft band across the upper third.
    float gloss = std::exp(-std::pow((t - 0.18f) / 0.1f, 2.0f)) * 0.28f;
    col = Mix(col, kIvoryHi, gloss * (0.5f + 0.5f * (1 - x / W)));
    // Gold border, then a fine gold line inside it.
    float border = Cov(std::fabs(d + 3.2f) - 2.2f);
    col = Mix(col, Metal(t), border);
    float fine = Cov(std::fabs(d + 8.0f) - 0.6f);
    col = Mix(col, kGold, 0.85f * fine);
    // Corner studs.
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sy = -1; sy <= 1; sy += 2) {
        float sd = SdCircle(x, y, cx + sx * (hx - 8), cy + sy * (hy - 8), 2.2f);
        col = Mix(col, kGoldHi, Cov(sd));
      }
    return WithAlpha(col, cov);
  });
  return cv.ToImage("token_tablet");
}

eng::ImagePtr FireCircle() {
  const int S = 2 * kWorldPx;
  const float c = S * 0.5f, unit = float(kWorldPx);
  // How far the flame licks out, by angle; sampled on a circle so it closes.
  constexpr int kAngles = 512;
  float tongue[kAngles + 1];
  for (int i = 0; i <= kAngles; ++i) {
    float a = 2 * kPi * i / kAngles;
    tongue[i] = 0.66f + 0.28f * Fbm(std::cos(a) * 2.6f + 9, std::sin(a) * 2.6f + 9, 3, 321u);
  }
  Direct cv(S, S);
  cv.PaintAll([&](float x, float y) {
    float dx = (x - c) / unit, dy = (c - y) / unit;
    float r2 = dx * dx + dy * dy;
    if (r2 > 0.98f * 0.98f) return Color{0, 0, 0, 0};
    float r = std::sqrt(r2);
    float ux = dx / (r + 1e-6f), uy = dy / (r + 1e-6f);
    float fa = (std::atan2(uy, ux) / (2 * kPi) + 0.5f) * kAngles;
    int ia = std::clamp(int(fa), 0, kAngles - 1);
    float outer = Mix(tongue[ia], tongue[ia + 1], fa - ia);
    const float inner = 0.42f;
    float band;
    if (r < inner) {
      float k = r / inner, k3 = k * k * k;
      band = k3 * k3 * 0.5f;
    } else if (r < 0.58f) {
      band = 0.5f + 0.5f * SmoothStep(inner, 0.58f, r);
    } else {
      band = 1 - SmoothStep(0.58f, outer, r);
    }
    float flicker = 0.75f + 0.25f * ValueNoise(ux * 7 + 3, uy * 7 + r * 9, 99u);
    float heat = Clamp01(band * flicker);
    // Fade to nothing well before the image edge.
    heat *= 1 - SmoothStep(0.86f, 0.98f, r);
    if (heat <= 0.002f) return Color{0, 0, 0, 0};
    Color col;
    if (heat < 0.35f) col = Mix(Color::Rgb(150, 20, 8), Color::Rgb(235, 90, 20), heat / 0.35f);
    else if (heat < 0.7f) col = Mix(Color::Rgb(235, 90, 20), Color::Rgb(255, 190, 50), (heat - 0.35f) / 0.35f);
    else col = Mix(Color::Rgb(255, 190, 50), Color::Rgb(255, 248, 210), (heat - 0.7f) / 0.3f);
    return WithAlpha(col, Clamp01(heat * (1.3f - 0.3f * heat)));
  });
  return cv.ToImage("fire_circle");
}

eng::ImagePtr LevelGlow() {
  const int S = int(1.4f * kWorldPx + 0.5f);
  const float c = S * 0.5f, R = S * 0.5f - 1;
  Direct cv(S, S);
  cv.PaintAll([&](float x, float y) {
    float dx = x - c, dy = y - c;
    float r = std::sqrt(dx * dx + dy * dy) / R;
    if (r >= 1) return Color{0, 0, 0, 0};
    // Strongest just outside a piece's edge (r ~ 0.6), gone at the rim.
    float halo = 1 - SmoothStep(0.45f, 1.0f, r);
    halo *= halo;
    // cos(12 a) from the unit direction, by complex powers.
    float inv = 1.0f / (std::sqrt(dx * dx + dy * dy) + 1e-6f);
    float zr = dx * inv, zi = dy * inv;
    auto sq = [](float& a, float& b) { float t = a * a - b * b; b = 2 * a * b; a = t; };
    float r2r = zr, r2i = zi;
    sq(r2r, r2i);  // z^2
    float r4r = r2r, r4i = r2i;
    sq(r4r, r4i);  // z^4
    float r8r = r4r, r8i = r4i;
    sq(r8r, r8i);  // z^8
    float c12 = r8r * r4r - r8i * r4i;
    float k = 0.5f + 0.5f * c12, k2 = k * k;
    float rays = k2 * k2 * k2 * (1 - r) * 0.35f;
    float alpha = Clamp01(0.9f * halo + rays * SmoothStep(0.3f, 0.6f, r));
    Color col = Mix(kGoldHi, kGold, Clamp01(r * 1.2f));
    return WithAlpha(col, alpha);
  });
  return cv.ToImage("level_glow");
}

// ---------------------------------------------------------------- widgets

eng::ImagePtr Panel(int w, int h, PanelStyle style) {
  w = ClampSize(w), h = ClampSize(h);
  Direct cv(w, h);
  const float cx = w * 0.5f, cy = h * 0.5f;
  const float r = std::min(18.0f, std::min(w, h) * 0.3f);
  // Far from every edge only "deep inside" matters, not the distance.
  const float margin = 26;
  auto sd = [&](float x, float y) {
    if (x > margin && y > margin && x < w - margin && y < h - margin) return -margin;
    return SdRoundBox(x, y, cx, cy, cx - 0.5f, cy - 0.5f, r);
  };
  switch (style) {
    case PanelStyle::Paper: {
      const CoarseField mottle(w, h, 6, [](float x, float y) { return Fbm(x / 70.0f, y / 70.0f, 2, 55u); });
      cv.PaintAll([&](float x, float y) {
        float d = sd(x, y);
        float cov = Cov(d);
        if (cov <= 0) return Color{0, 0, 0, 0};
        float m = mottle.At(x, y);
        Color col = Mix(Color::Rgb(252, 244, 226), Color::Rgb(238, 222, 190), m);
        col = Scale(col, 0.985f + 0.03f * Hash01(int(x), int(y), 3u));
        // Aged edges.
        col = Mix(col, Color::Rgb(214, 184, 136), 0.55f * SmoothStep(-22, 0, d));
        col = Mix(col, Color::Rgb(150, 88, 48), Cov(std::fabs(d + 7) - 0.9f));
        col = Mix(col, Color::Rgb(120, 70, 38), 0.8f * SmoothStep(-2.5f, 0, d));
        return WithAlpha(col, cov);
      });
      break;
    }
    case PanelStyle::Dark: {
      const WoodGrain grain(w, h, 0, 0, 90.0f, 808u);
      cv.PaintAll([&](float x, float y) {
        float d = sd(x, y);
        float cov = Cov(d);
        if (cov <= 0) return Color{0, 0, 0, 0};
        Color wood = grain.At(x, y);
        Color col = Mix(Color::Rgb(44, 28, 18), Scale(wood, 0.35f), 0.5f);
        col = Mix(col, kGold, 0.85f * Cov(std::fabs(d + 4) - 0.8f));
        return WithAlpha(col, cov * 0.86f);
      });
      break;
    }
    case PanelStyle::Lacquer:
      cv.PaintAll([&](float x, float y) {
        float d = sd(x, y);
        float cov = Cov(d);
        if (cov <= 0) return Color{0, 0, 0, 0};
        float t = y / h;
        Color col = Mix(kLacquerHi, kLacquerLo, t);
        col = Mix(col, kIvoryHi, 0.14f * (1 - SmoothStep(0.0f, 0.35f, t)));
        col = Mix(col, Metal(t), Cov(std::fabs(d + 3.5f) - 1.6f));
        col = Mix(col, kGold, 0.7f * Cov(std::fabs(d + 9) - 0.6f));
        return WithAlpha(col, cov);
      });
      break;
    case PanelStyle::Glass:
      cv.PaintAll([&](float x, float y) {
        float d = sd(x, y);
        float cov = Cov(d);
        if (cov <= 0) return Color{0, 0, 0, 0};
        float t = y / h;
        float a = 0.16f + 0.12f * (1 - SmoothStep(0.0f, 0.5f, t));
        Color col = Color::Rgb(255, 252, 245);
        float edge = Cov(std::fabs(d + 1.5f) - 0.8f);
        a = Mix(a, 0.6f, edge);
        return WithAlpha(col, cov * a);
      });
      break;
  }
  return cv.ToImage("panel");
}

eng::ImagePtr ButtonImage(int w, int h, ButtonStyle style) {
  w = ClampSize(w), h = ClampSize(h);
  Direct cv(w, h);
  if (style == ButtonStyle::Link) return cv.ToImage("button_link");
  const float cx = w * 0.5f;
  if (style == ButtonStyle::Icon) {
    const float R = std::min(w, h) * 0.5f - 1, cy = h * 0.5f;
    const float lip = std::max(2.0f, R * 0.08f);
    const WoodGrain grain(w, h, 0, 0, 40.0f, 4242u);
    cv.PaintAll([&](float x, float y) {
      float d = SdCircle(x, y, cx, cy, R);
      float cov = Cov(d);
      if (cov <= 0) return Color{0, 0, 0, 0};
      float df = SdCircle(x, y, cx, cy - lip * 0.5f, R - lip * 0.5f);
      Color col = Scale(kWoodDark, 0.55f);  // the lip
      float t = (y - (cy - R)) / (2 * R);
      Color face = Scale(grain.At(x, y), 1.08f - 0.2f * t);
      face = Mix(face, Metal(t), Cov(std::fabs(df + 2.5f) - 1.6f));
      col = Mix(col, face, Cov(df));
      return WithAlpha(col, cov);
    });
    return cv.ToImage("button_icon");
  }
  Color hi, lo, edge, lipCol;
  switch (style) {
    case ButtonStyle::Primary:
      hi = Color::Rgb(214, 62, 44), lo = Color::Rgb(142, 24, 18);
      edge = kGold, lipCol = Color::Rgb(88, 14, 10);
      break;
    case ButtonStyle::Danger:
      hi = Color::Rgb(96, 26, 24), lo = Color::Rgb(48, 12, 12);
      edge = Color::Rgb(226, 84, 52), lipCol = Color::Rgb(26, 6, 6);
      break;
    default:  // Secondary: wood
      hi = kWoodLight, lo = kWoodDark;
      edge = Color::Rgb(96, 56, 28), lipCol = Color::Rgb(78, 44, 22);
      break;
  }
  const bool wood = style == ButtonStyle::Secondary;
  const float cy = h * 0.5f;
  const float r = std::min(h * 0.3f, 16.0f);
  const float lip = std::max(2.0f, std::round(h * 0.07f));
  const WoodGrain grain(w, h, 0, 0, 60.0f, 99u);
  cv.PaintAll([&](float x, float y) {
    float d = SdRoundBox(x, y, cx, cy, cx - 0.5f, cy - 0.5f, r);
    float cov = Cov(d);
    if (cov <= 0) return Color{0, 0, 0, 0};
    float df = SdRoundBox(x, y, cx, cy - lip * 0.5f, cx - 0.5f, cy - 0.5f - lip * 0.5f, r);
    float t = Clamp01(y / (h - lip));
    Color face = Mix(hi, lo, t);
    if (wood) face = Mix(face, grain.At(x, y), 0.6f);
    // Gloss on the upper half.
    face = Mix(face, kIvoryHi, 0.16f * (1 - SmoothStep(0.0f, 0.5f, t)));
    face = Mix(face, Metal(t), style == ButtonStyle::Primary ? Cov(std::fabs(df + 2.2f) - 1.5f) : 0.0f);
    if (style != ButtonStyle::Primary) face = Mix(face, edge, Cov(std::fabs(df + 1.6f) - 1.1f));
    Color col = Mix(lipCol, face, Cov(df));
    return WithAlpha(col, cov);
  });
  return cv.ToImage("button");
}

eng::ImagePtr Checkbox(int size, bool checked) {
  size = ClampSize(size);
  const float s = float(size), c = s * 0.5f;
  Direct cv(size, size);
  const float r = s * 0.2f, bw = std::max(1.5f, s * 0.07f);
  cv.PaintAll([&](float x, float y) {
    float d = SdRoundBox(x, y, c, c, c - 0.5f, c - 0.5f, r);
    float cov = Cov(d);
    if (cov <= 0) return Color{0, 0, 0, 0};
    float t = y / s;
    Color col = checked ? Mix(kLacquerHi, kLacquerLo, t) : Mix(kIvoryLo, kIvoryHi, t);
    if (!checked)  // a little depth under the top edge
      col = Scale(col, 1 - 0.12f * (1 - SmoothStep(0, s * 0.3f, y - bw)));
    col = Mix(col, checked ? kGold : kInk, Cov(-(d + bw)));
    if (checked) {
      float tick = std::min(SdSegment(x, y, s * 0.26f, s * 0.52f, s * 0.44f, s * 0.70f, s * 0.075f),
                            SdSegment(x, y, s * 0.44f, s * 0.70f, s * 0.76f, s * 0.31f, s * 0.075f));
      col = Mix(col, kIvoryHi, Cov(tick));
    }
    return WithAlpha(col, cov);
  });
  return cv.ToImage(checked ? "checkbox_on" : "checkbox_off");
}

eng::ImagePtr SwitchImage(int w, int h, bool on) {
  w = ClampSize(w), h = ClampSize(h);
  Direct cv(w, h);
  const float cy = h * 0.5f, cx = w * 0.5f;
  const float R = std::min(cy, cx) - 1;
  const Color hi = on ? Color::Rgb(120, 196, 164) : Color::Rgb(150, 132, 112);
  const Color lo = on ? Color::Rgb(52, 128, 98) : Color::Rgb(104, 88, 72);
  const float kx = on ? w - R - 1 : R + 1;
  const float kr = R - std::max(2.0f, h * 0.09f);
  cv.PaintAll([&](float x, float y) {
    float d = SdRoundBox(x, y, cx, cy, cx - 1, R, R);
    float cov = Cov(d);
    Color out{0, 0, 0, 0};
    if (cov > 0) {
      float t = y / h;
      Color col = Mix(hi, lo, t);
      col = Scale(col, 1 - 0.25f * (1 - SmoothStep(0, h * 0.35f, y - (cy - R))));  // inset
      col = Mix(col, Scale(lo, 0.7f), Cov(std::fabs(d + 0.8f) - 0.8f));
      out = WithAlpha(col, cov);
    }
    // Knob shadow and knob.
    float ks = SdCircle(x, y, kx, cy + 1.5f, kr);
    float sh = 0.35f * Soft(ks, 2.0f) * cov;
    out = Mix(out, WithAlpha(kBlack, std::max(out.a, sh)), sh);
    float kd = SdCircle(x, y, kx, cy, kr);
    float kc = Cov(kd);
    if (kc > 0) {
      float t = (y - (cy - kr)) / (2 * kr);
      Color knob = Mix(kIvoryHi, kIvoryLo, t);
      knob = Mix(knob, kIvorySide, Cov(std::fabs(kd + 0.7f) - 0.7f));
      out = WithAlpha(Mix(out, knob, kc), std::max(out.a, kc));
    }
    return out;
  });
  return cv.ToImage(on ? "switch_on" : "switch_off");
}

namespace {

// Emblem shapes in medal units (radius 1, y down). Negative inside.
float Emblem(int index, float x, float y) {
  auto wheel = [](float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float d = std::fabs(r - 0.48f) - 0.07f;
    d = std::min(d, r - 0.13f);
    for (int k = 0; k < 6; ++k) {
      float a = k * kPi / 3 + kPi / 6;
      d = std::min(d, SdSegment(x, y, 0, 0, 0.46f * std::cos(a), 0.46f * std::sin(a), 0.045f));
    }
    return d;
  };
  auto horseshoe = [](float x, float y) {
    float r = std::sqrt(x * x + (y + 0.04f) * (y + 0.04f));
    float ring = std::fabs(r - 0.40f) - 0.12f;
    float gap = SdRoundBox(x, y, 0, 0.45f, 0.2f, 0.32f, 0.02f);
    float d = std::max(ring, -gap);
    // Heels.
    d = std::min(d, SdRoundBox(x, y, -0.36f, 0.36f, 0.13f, 0.06f, 0.03f));
    d = std::min(d, SdRoundBox(x, y, 0.36f, 0.36f, 0.13f, 0.06f, 0.03f));
    // Nail holes punched in the iron.
    for (int k = -2; k <= 2; ++k) {
      if (k == 0) continue;
      float a = -kPi / 2 + k * 0.62f;
      d = std::max(d, -SdCircle(x, y, 0.40f * std::cos(a), -0.04f + 0.40f * std::sin(a), 0.045f));
    }
    return d;
  };
  auto cannon = [](float x, float y) {  // a stack of shot
    float d = SdCircle(x, y, -0.25f, 0.22f, 0.22f);
    d = std::min(d, SdCircle(x, y, 0.25f, 0.22f, 0.22f));
    d = std::min(d, SdCircle(x, y, 0, -0.2f, 0.22f));
    // A thin gap between the balls keeps them apart.
    float gaps = std::min({std::fabs(SdCircle(x, y, -0.25f, 0.22f, 0.22f)),
                           std::fabs(SdCircle(x, y, 0.25f, 0.22f, 0.22f)),
                           std::fabs(SdCircle(x, y, 0, -0.2f, 0.22f))});
    return std::max(d, 0.025f - gaps);
  };
  auto numeral = [](float x, float y, int n) {
    float pitch = 0.26f, half = (n - 1) * pitch * 0.5f;
    float d = 1e9f;
    for (int i = 0; i < n; ++i) d = std::min(d, SdRoundBox(x, y, -half + i * pitch, 0, 0.065f, 0.36f, 0.02f));
    float wide = half + 0.16f;
    d = std::min(d, SdRoundBox(x, y, 0, -0.40f, wide, 0.05f, 0.02f));
    d = std::min(d, SdRoundBox(x, y, 0, 0.40f, wide, 0.05f, 0.02f));
    return d;
  };
  auto crowned = [](float x, float y, float d) {
    for (int k = -2; k <= 2; ++k) {
      float a = -kPi / 2 + k * 0.42f;
      float sx = 0.70f * std::cos(a), sy = 0.70f * std::sin(a) + 0.06f;
      // The star's bounding circle is enough away from its edge.
      float dc = SdCircle(x, y, sx, sy, 0.11f);
      d = std::min(d, dc > 0.05f ? dc : SdStar(x, y, sx, sy, 0.11f, 0.05f, 5));
    }
    return d;
  };
  switch (index) {
    case 1: {  // the cross board with one piece left in the centre
      float a = SdRoundBox(x, y, 0, 0, 0.56f, 0.2f, 0.04f), b = SdRoundBox(x, y, 0, 0, 0.2f, 0.56f, 0.04f);
      float outline = std::fabs(std::min(a, b)) - 0.045f;
      return std::min(outline, SdCircle(x, y, 0, 0, 0.12f));
    }
    case 2: return SdStar(x, y, 0, 0.02f, 0.58f, 0.25f, 5);
    case 3: return wheel(x, y);
    case 4: return horseshoe(x, y);
    case 5: return cannon(x, y);
    case 6: case 7: case 8: return numeral(x, y, index - 5);
    case 9: {  // rank chevrons
      float d = 1e9f;
      for (int k = 0; k < 2; ++k) {
        float oy = -0.10f + k * 0.34f;
        d = std::min(d, SdSegment(x, y, -0.42f, oy + 0.12f, 0, oy - 0.22f, 0.08f));
        d = std::min(d, SdSegment(x, y, 0, oy - 0.22f, 0.42f, oy + 0.12f, 0.08f));
      }
      return d;
    }
    case 10: return crowned(x, y, wheel(x / 0.72f, (y - 0.14f) / 0.72f) * 0.72f);
    case 11: return crowned(x, y, horseshoe(x / 0.72f, (y - 0.14f) / 0.72f) * 0.72f);
    default: return crowned(x, y, cannon(x / 0.72f, (y - 0.14f) / 0.72f) * 0.72f);
  }
}

}  // namespace

eng::ImagePtr AchievementBadge(int index, int size) {
  index = std::clamp(index, 1, 12);
  size = ClampSize(size);
  const float s = float(size);
  const float cx = s * 0.5f, cy = s * 0.43f, R = s * 0.37f;
  // Normal: jade; chess: cinnabar; endless: indigo. The three score tiers
  // get bronze, silver and gold rims.
  Color fieldHi, fieldLo, ribbon, emblemCol;
  if (index == 1) {
    fieldHi = Color::Rgb(96, 180, 146), fieldLo = Color::Rgb(26, 92, 70);
    ribbon = Color::Rgb(40, 120, 94), emblemCol = kIvoryHi;
  } else if (index <= 5) {
    fieldHi = Color::Rgb(214, 66, 48), fieldLo = Color::Rgb(118, 20, 16);
    ribbon = Color::Rgb(160, 30, 24), emblemCol = kGoldHi;
  } else {
    fieldHi = Color::Rgb(74, 92, 160), fieldLo = Color::Rgb(22, 28, 70);
    ribbon = index >= 10 ? Color::Rgb(110, 50, 136) : Color::Rgb(48, 64, 130);
    emblemCol = kGoldHi;
  }
  float tone = 0;  // 0 gold, 1 silver, 2 bronze
  if (index == 6) tone = 2;
  if (index == 7) tone = 1;
  auto rimMetal = [&](float t) {
    Color g = Metal(t);
    if (tone == 1) return Mix(Color::Rgb(250, 250, 252), Color::Rgb(130, 134, 146), Clamp01(t));
    if (tone == 2) return Mix(Color::Rgb(240, 180, 130), Color::Rgb(128, 70, 36), Clamp01(t));
    return g;
  };
  Canvas cv(size, size);
  // Ribbon tails behind the medal, with a notched end.
  cv.PaintAll([&](float x, float y) {
    float d = 1e9f;
    for (int side = -1; side <= 1; side += 2) {
      float ax = cx + side * s * 0.07f, ay = cy + R * 0.3f;
      float bx = cx + side * s * 0.24f, by = s * 0.93f;
      float seg = SdSegment(x, y, ax, ay, bx, by, s * 0.085f);
      float notch = SdCircle(x, y, bx, by + s * 0.07f, s * 0.075f);
      d = std::min(d, std::max(seg, -notch));
    }
    if (d > 1) return Color{0, 0, 0, 0};
    float t = Clamp01((y - cy) / (s * 0.5f));
    return WithAlpha(Scale(ribbon, 1.05f - 0.3f * t), Cov(d));
  });
  cv.PaintAll([&](float x, float y) {
    // Shadow under the medal.
    float d = SdCircle(x, y, cx, cy, R);
    Color out = WithAlpha(kBlack, 0.35f * Soft(SdCircle(x, y, cx + s * 0.01f, cy + s * 0.02f, R), s * 0.02f));
    float cov = Cov(d);
    if (cov <= 0) return out;
    float t = Clamp01((y - (cy - R)) / (2 * R));
    float rim = s * 0.055f;
    Color col = rimMetal(0.2f + 0.6f * t);
    float df = d + rim;  // the coloured field inside the rim
    float ux = (x - cx) / (R - rim), uy = (y - cy) / (R - rim);
    float hl = Clamp01(1 - std::sqrt((ux + 0.3f) * (ux + 0.3f) + (uy + 0.35f) * (uy + 0.35f)) * 0.7f);
    Color field = Mix(fieldLo, fieldHi, hl);
    field = Mix(field, Scale(fieldHi, 1.1f), 0.5f * Cov(std::fabs(df + s * 0.03f) - s * 0.006f));
    float scale = R - rim;
    float ed = Emblem(index, ux * 1.1f, uy * 1.1f) * scale / 1.1f;
    // The emblem's drop shadow sits a pixel or two off: only near the emblem.
    if (ed < s * 0.03f + 2) {
      float eds = Emblem(index, (x - cx - s * 0.012f) / scale * 1.1f, (y - cy - s * 0.018f) / scale * 1.1f) *
                  scale / 1.1f;
      field = Mix(field, kBlack, 0.35f * Cov(eds));
    }
    Color em = Mix(emblemCol, Scale(emblemCol, 0.8f), t);
    field = Mix(field, em, Cov(ed));
    col = Mix(col, field, Cov(df));
    return WithAlpha(Mix(out, col, cov), std::max(out.a, cov));
  });
  return cv.ToImage("badge");
}

eng::ImagePtr EarnedMark(int size) {
  size = ClampSize(size);
  const float s = float(size), c = s * 0.5f;
  const float ca = std::cos(-0.17f), sa = std::sin(-0.17f);
  Direct cv(size, size);
  cv.PaintAll([&](float x, float y) {
    // Stamped at a slight tilt.
    float lx = ((x - c) * ca - (y - c) * sa) / s, ly = ((x - c) * sa + (y - c) * ca) / s;
    float rough = (ValueNoise(x * 0.35f, y * 0.35f, 5u) - 0.5f) * 0.025f;
    float d = (SdRoundBox(lx, ly, 0, 0, 0.37f, 0.37f, 0.05f) + rough) * s;
    float cov = Cov(d);
    if (cov <= 0) return Color{0, 0, 0, 0};
    float ink = 0.80f + 0.2f * ValueNoise(x * 0.5f, y * 0.5f, 6u);
    // Carved (uninked) lines: a frame and the character 吉.
    const float w = 0.03f;
    float cut = std::fabs(SdRoundBox(lx, ly, 0, 0, 0.29f, 0.29f, 0.02f)) - w * 0.7f;
    cut = std::min(cut, SdSegment(lx, ly, -0.2f, -0.17f, 0.2f, -0.17f, w));
    cut = std::min(cut, SdSegment(lx, ly, 0, -0.25f, 0, -0.01f, w));
    cut = std::min(cut, SdSegment(lx, ly, -0.12f, -0.04f, 0.12f, -0.04f, w));
    cut = std::min(cut, std::fabs(SdRoundBox(lx, ly, 0, 0.13f, 0.14f, 0.09f, 0.005f)) - w);
    cut += rough * 0.5f;
    float keep = 1 - 0.92f * Cov(cut * s);
    return WithAlpha(Color::Rgb(200, 38, 28), cov * ink * keep);
  });
  return cv.ToImage("earned_mark");
}

eng::ImagePtr Background(int w, int h) {
  w = ClampSize(w), h = ClampSize(h);
  // Opaque, so it is written straight into the image without a canvas.
  auto img = std::make_shared<eng::Image>(w, h);
  img->debugName = "background";
  // Two far ink-wash ridges along the bottom, one height per column; the
  // wall's grain as one noise row, bent per column.
  std::vector<float> ridgeA(w), ridgeB(w), bend(w);
  for (int x = 0; x < w; ++x) {
    float u = float(x) / w;
    ridgeA[x] = h * (0.80f - 0.07f * Fbm(u * 3.0f, 0.5f, 3, 11u));
    ridgeB[x] = h * (0.88f - 0.06f * Fbm(u * 4.5f + 7, 1.5f, 3, 12u));
    bend[x] = 40.0f * Fbm(u * 2.0f, 3.5f, 2, 13u);
  }
  const int kGrain = 4096;
  std::vector<float> grain(kGrain);
  for (int i = 0; i < kGrain; ++i) grain[i] = 0.6f * ValueNoise(i / 2.3f, 0.5f, 21u) + 0.4f * ValueNoise(i / 9.0f, 4.5f, 22u);
  const Color top = Color::Rgb(72, 46, 30), mid = Color::Rgb(46, 30, 21), bottom = Color::Rgb(22, 15, 12);
  const Color warm = Color::Rgb(120, 74, 40), inkA = Color::Rgb(16, 12, 10), inkB = Color::Rgb(10, 8, 7);
  const float gx = w * 0.5f, gy = h * 0.53f, gr2 = 1.0f / (w * 0.75f * w * 0.75f);
  static const float kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  for (int y = 0; y < h; ++y) {
    float t = (y + 0.5f) / h;
    Color row = t < 0.5f ? Mix(top, mid, t / 0.5f) : Mix(mid, bottom, (t - 0.5f) / 0.5f);
    float vy = t - 0.5f, dy2 = (y + 0.5f - gy) * (y + 0.5f - gy) * gr2;
    for (int x = 0; x < w; ++x) {
      float g = grain[(y + int(bend[x])) & (kGrain - 1)];
      Color col = Scale(row, 0.95f + 0.08f * g);
      // Warm light behind the board, dark corners.
      float dx = x + 0.5f - gx;
      col = Mix(col, warm, 0.22f * std::max(0.0f, 1 - dx * dx * gr2 - dy2));
      float vx = (x + 0.5f) / w - 0.5f;
      col = Scale(col, 1 - 0.45f * std::min(1.0f, (vx * vx + vy * vy) * 1.6f));
      float ra = ridgeA[x] - y, rb = ridgeB[x] - y;
      if (ra < 3) col = Mix(col, inkA, 0.35f * Soft(ra, 3.0f));
      if (rb < 3) col = Mix(col, inkB, 0.45f * Soft(rb, 3.0f));
      float dither = (kBayer[(y & 3) * 4 + (x & 3)] + 0.5f) / 16.0f;
      auto q = [&](float v) { return uint32_t(std::clamp(v * 255.0f + dither, 0.0f, 255.0f)); };
      img->at(x, y) = q(col.r) | (q(col.g) << 8) | (q(col.b) << 16) | 0xff000000u;
    }
  }
  return img;
}

}  // namespace gen

// ---------------------------------------------------------------- cache

namespace {

enum class Kind { Background, Board, Piece, Own, Landing, Token, Fire, Glow, Panel, Button,
                  Checkbox, Switch, Badge, Earned };
using Key = std::tuple<Kind, int, int, int>;

template <class F>
eng::ImagePtr Cached(Key key, F&& make) {
  static std::mutex mu;
  static std::map<Key, eng::ImagePtr> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  eng::ImagePtr img = make();
  cache.emplace(key, img);
  return img;
}

}  // namespace

eng::ImagePtr Background(int w, int h) {
  return Cached({Kind::Background, w, h, 0}, [&] { return gen::Background(w, h); });
}
eng::ImagePtr Board() { return Cached({Kind::Board, 0, 0, 0}, [] { return gen::Board(); }); }
eng::ImagePtr PieceDisc(DiscRing ring) {
  const int k = ring == DiscRing::Red ? 1 : 0;
  return Cached({Kind::Piece, k, 0, 0}, [&] { return gen::PieceDisc(k); });
}
eng::ImagePtr PieceDisc(int type) {
  // The three promoted kinds share a look.
  return PieceDisc(type >= 1 && type <= 3 ? DiscRing::Red : DiscRing::Ink);
}
eng::ImagePtr OwnHoleMarker() { return Cached({Kind::Own, 0, 0, 0}, [] { return gen::OwnHoleMarker(); }); }
eng::ImagePtr LandingMarker() {
  return Cached({Kind::Landing, 0, 0, 0}, [] { return gen::LandingMarker(); });
}
eng::ImagePtr TokenTablet() { return Cached({Kind::Token, 0, 0, 0}, [] { return gen::TokenTablet(); }); }
eng::ImagePtr FireCircle() { return Cached({Kind::Fire, 0, 0, 0}, [] { return gen::FireCircle(); }); }
eng::ImagePtr LevelGlow() { return Cached({Kind::Glow, 0, 0, 0}, [] { return gen::LevelGlow(); }); }
eng::ImagePtr Panel(int w, int h, PanelStyle style) {
  return Cached({Kind::Panel, w, h, int(style)}, [&] { return gen::Panel(w, h, style); });
}
eng::ImagePtr ButtonImage(int w, int h, ButtonStyle style) {
  return Cached({Kind::Button, w, h, int(style)}, [&] { return gen::ButtonImage(w, h, style); });
}
eng::ImagePtr Checkbox(int size, bool checked) {
  return Cached({Kind::Checkbox, size, int(checked), 0}, [&] { return gen::Checkbox(size, checked); });
}
eng::ImagePtr SwitchImage(int w, int h, bool on) {
  return Cached({Kind::Switch, w, h, int(on)}, [&] { return gen::SwitchImage(w, h, on); });
}
eng::ImagePtr AchievementBadge(int index, int size) {
  return Cached({Kind::Badge, index, size, 0}, [&] { return gen::AchievementBadge(index, size); });
}
eng::ImagePtr UnearnedBadge(int index, int size) {
  // Made from the coloured medal outside the cache's lock, which it takes too.
  eng::ImagePtr colour = AchievementBadge(index, size);
  return Cached({Kind::Badge, index, size, 1}, [&] {
    auto img = std::make_shared<eng::Image>(colour->width, colour->height);
    img->debugName = "unearned_badge";
    for (size_t i = 0; i < img->pixels.size(); ++i) {
      const eng::Color c = eng::Image::Unpack(colour->pixels[i]);
      // Grey with its contrast halved and darkened, so no hue or shine is left
      // to read as won; a trace of warmth keeps it on the wooden screen.
      const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
      const float v = 0.18f + 0.42f * lum;
      img->pixels[i] = eng::Image::Pack({v * 1.04f, v, v * 0.94f, c.a});
    }
    return eng::ImagePtr(img);
  });
}
eng::ImagePtr EarnedMark(int size) {
  return Cached({Kind::Earned, size, 0, 0}, [&] { return gen::EarnedMark(size); });
}

}  // namespace zorvat::art
