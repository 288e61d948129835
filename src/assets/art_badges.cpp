// Badges: the achievements' medals, the earned seal and the ranking's medal.
#include "assets/art_style.h"

namespace zorvat::art::gen {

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

// The ranking's medal in white, tinted gold, silver or bronze by its image
// colour: a disc with a raised rim and a soft shadow; 80 pixels square.
eng::ImagePtr RankMedal() {
  constexpr int S = 80;
  auto img = std::make_shared<eng::Image>(S, S);
  img->debugName = "ranking_medal";
  const float c = S * 0.5f, r = S * 0.44f;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      float dx = x + 0.5f - c, dy = y + 0.5f - c;
      float d = std::sqrt(dx * dx + dy * dy);
      float shadow = std::clamp(r + 2.5f - std::sqrt(dx * dx + (dy - 2.5f) * (dy - 2.5f)), 0.0f, 1.0f);
      img->Blend(x, y, {0, 0, 0, 1}, 0.35f * shadow);
      float cov = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
      if (cov <= 0) continue;
      // Lit from the upper left; the rim is a shade darker than the face.
      float lit = 1.0f - 0.25f * std::clamp((dx + dy) / (2 * r) + 0.5f, 0.0f, 1.0f);
      bool rim = d > r * 0.78f && d < r * 0.88f;
      float v = rim ? lit * 0.72f : lit;
      img->Blend(x, y, {v, v, v, 1}, cov);
    }
  return img;
}

}  // namespace zorvat::art::gen
