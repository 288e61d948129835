// Wood and board: the screen's backdrop and the carved cross.
#include "assets/art_style.h"

namespace zorvat::art::gen {

namespace {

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

eng::ImagePtr Background(int w, int h) { return BackgroundAround(w, h, w, h, nullptr); }

eng::ImagePtr BackgroundAround(int w, int h, int outW, int outH, const eng::Image* middle) {
  w = ClampSize(w), h = ClampSize(h);
  outW = std::max(ClampSize(outW), w), outH = std::max(ClampSize(outH), h);
  if (middle && (middle->width != w || middle->height != h)) middle = nullptr;
  // Outer pixel (x, y) is screen pixel (x - ox, y - oy): every formula below
  // runs on screen coordinates, so the screen's own part is exactly the
  // screen's backdrop and the rest continues it.
  const int ox = (outW - w) / 2, oy = (outH - h) / 2;
  // Opaque, so it is written straight into the image without a canvas.
  auto img = std::make_shared<eng::Image>(outW, outH);
  img->debugName = outW == w && outH == h ? "background" : "background-around";
  // Two far ink-wash ridges along the bottom, one height per column; the
  // wall's grain as one noise row, bent per column.
  std::vector<float> ridgeA(outW), ridgeB(outW), bend(outW);
  for (int x = 0; x < outW; ++x) {
    float u = float(x - ox) / w;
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
  for (int oyy = 0; oyy < outH; ++oyy) {
    const int y = oyy - oy;
    float t = (y + 0.5f) / h;
    // Beyond the screen the wall keeps its top and bottom colours.
    float tc = std::clamp(t, 0.0f, 1.0f);
    Color row = tc < 0.5f ? Mix(top, mid, tc / 0.5f) : Mix(mid, bottom, (tc - 0.5f) / 0.5f);
    float vy = t - 0.5f, dy2 = (y + 0.5f - gy) * (y + 0.5f - gy) * gr2;
    // The screen's own part, when given, is copied: only the margins are drawn.
    const bool copy = middle && y >= 0 && y < h;
    if (copy) std::copy_n(middle->pixels.begin() + size_t(y) * w, w, &img->at(ox, oyy));
    for (int oxx = 0; oxx < outW; ++oxx) {
      if (copy && oxx == ox) oxx += w;
      if (oxx >= outW) break;
      const int x = oxx - ox;
      // Two's complement: a negative row still lands inside the grain.
      float g = grain[(y + int(bend[oxx])) & (kGrain - 1)];
      Color col = Scale(row, 0.95f + 0.08f * g);
      // Warm light behind the board, dark corners.
      float dx = x + 0.5f - gx;
      col = Mix(col, warm, 0.22f * std::max(0.0f, 1 - dx * dx * gr2 - dy2));
      float vx = (x + 0.5f) / w - 0.5f;
      col = Scale(col, 1 - 0.45f * std::min(1.0f, (vx * vx + vy * vy) * 1.6f));
      float ra = ridgeA[oxx] - y, rb = ridgeB[oxx] - y;
      if (ra < 3) col = Mix(col, inkA, 0.35f * Soft(ra, 3.0f));
      if (rb < 3) col = Mix(col, inkB, 0.45f * Soft(rb, 3.0f));
      float dither = (kBayer[(y & 3) * 4 + (x & 3)] + 0.5f) / 16.0f;
      auto q = [&](float v) { return uint32_t(std::clamp(v * 255.0f + dither, 0.0f, 255.0f)); };
      img->at(oxx, oyy) = q(col.r) | (q(col.g) << 8) | (q(col.b) << 16) | 0xff000000u;
    }
  }
  return img;
}

}  // namespace zorvat::art::gen
