// Pieces and effects: discs, markers, the token, the fire circle and the glow.
#include "assets/art_style.h"

namespace zorvat::art::gen {

// ---------------------------------------------------------------- pieces and markers

eng::ImagePtr PieceDisc(int type) { return PieceDiscAt(type, int(0.9f * kWorldPx + 0.5f)); }

// Paints back to front on one canvas: shadow, side, then face, each covering part of the one
// before. The main lengths are fractions of S, so an icon and a board piece keep the same
// proportions.
eng::ImagePtr PieceDiscAt(int type, int size) {
  const int S = ClampSize(size);
  const float c = S * 0.5f;
  // Face radius and side must fit together: 0.5 + 0.435 + 0.035 puts the lowest edge at 0.97 of S,
  // and the shadow's blur has to fit in what remains. Raising either one cuts the shadow off at
  // the image edge.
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
  // Types 1 to 3 get the red ring and the gold line; any other value, zero and negatives included,
  // is drawn as a plain piece.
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
    // This is the dot product of the rim's outward direction with the light. Facing the light, at
    // dx = -0.6 and dy = -0.8, it is 1 and the rim is scaled by up to 1.16; on the opposite side
    // it is -1 and the factor drops to 0.72.
    float lit = -(dx * -kLx + dy * kLy);  // screen y down
    col = Scale(col, 1 + rim * (0.22f * lit - 0.06f));
    // Engraved ring: coloured groove with a thin light lip inside it.
    float rr = std::sqrt(dx * dx + dy * dy);
    // Ring sizes are fractions of R, so each distance is multiplied by R before Cov, which works
    // in pixels. Without that the edges would blur across the whole face.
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
    // Negative inside the band, which reaches w to each side of R. Its outer edge is at 0.46 of S
    // and the glow adds 0.035, ending at 0.495, just short of the border at 0.5.
    float d = std::fabs(r - R) - w;
    // Warm glow around the band, gone before the image edge.
    float glow = d > 0 ? std::pow(Clamp01(1 - d / (S * 0.035f)), 2.0f) * 0.55f : 0.0f;
    Color out = WithAlpha(kGold, glow);
    float cov = Cov(d);
    if (cov > 0) {
      // Across the band: bright at its top edge, darker below, like a bevelled ring.
      float across = Clamp01((r - (R - w)) / (2 * w));
      float top = Clamp01((y - (c - R)) / (2 * R));
      // The argument stays between 0.1 and 0.9, so the band never reaches either end of the gold
      // ramp.
      Color m = Metal(0.25f + 0.5f * top + 0.3f * (across - 0.5f));
      out = Mix(out, m, cov);
      out.a = std::max(glow, cov);
    }
    float inner = std::fabs(r - (R - w * 2.6f)) - S * 0.006f;
    // A hairline inside the band, at 0.352 of S from the centre. The test on cov keeps it from
    // drawing over the band's soft edge.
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
    // Squaring g makes the glow drop quickly: alpha is 0.55 at the centre, about 0.14 halfway out
    // and 0 at glowR.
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

eng::ImagePtr CornerMarks(bool cursor) {
  const int S = kWorldPx;
  const Color ink = cursor ? kJade : Mix(palette::kRed, kGold, 0.25f);
  const float arm = S * 0.2f, w = S * 0.035f;
  const float lo = S * 0.06f, hi = S - S * 0.06f;  // the brackets' outer corners
  Direct cv(S, S);
  cv.PaintAll([&](float x, float y) {
    float d = 1e9f;
    for (float cx : {lo, hi})
      for (float cy : {lo, hi}) {
        // The exact comparison works because cx and cy are copies of lo or hi. The signs turn both
        // arms inwards from each corner.
        const float sx = cx == lo ? 1.0f : -1.0f, sy = cy == lo ? 1.0f : -1.0f;
        // All eight strokes are merged into one distance before any colour is laid, so overlaps at
        // the corners don't build up.
        d = std::min(d, SdSegment(x, y, cx, cy, cx + sx * arm, cy, w));
        d = std::min(d, SdSegment(x, y, cx, cy, cx, cy + sy * arm, w));
      }
    // A dark edge keeps the brackets readable on light wood and ivory alike.
    const float edge = Cov(d - w * 0.6f);
    Color out = WithAlpha(kBlack, 0.45f * edge);
    const float cov = Cov(d);
    if (cov > 0) {
      out = Mix(out, Scale(ink, 1.1f), cov);
      out.a = std::max(out.a, cov);
    }
    return out;
  });
  return cv.ToImage(cursor ? "key_cursor" : "hint_marks");
}

eng::ImagePtr TokenTablet() {
  const int W = int(0.6f * kWorldPx + 0.5f), H = int(0.8f * kWorldPx + 0.5f);
  const float cx = W * 0.5f, cy = H * 0.5f;
  // The 3 pixel inset leaves room for the shadow, which is shifted by 1 and 2 pixels and would
  // otherwise be cut off at the right and bottom.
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
    // The gloss fades to half strength towards the right, in keeping with light from the left.
    col = Mix(col, kIvoryHi, gloss * (0.5f + 0.5f * (1 - x / W)));
    // Gold border, then a fine gold line inside it.
    float border = Cov(std::fabs(d + 3.2f) - 2.2f);
    col = Mix(col, Metal(t), border);
    float fine = Cov(std::fabs(d + 8.0f) - 0.6f);
    col = Mix(col, kGold, 0.85f * fine);
    // Corner studs.
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sy = -1; sy <= 1; sy += 2) {
        // The studs sit 8 pixels in from both sides and come last, so they cover the fine line
        // rather than being crossed by it.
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
  // The extra entry repeats the first angle after a full turn, so reading ia + 1 stays in range
  // and the flame meets itself.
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
    // An angle of exactly pi gives fa = 512; the clamp makes ia 511 with a fraction of 1, which
    // picks the last entry.
    int ia = std::clamp(int(fa), 0, kAngles - 1);
    float outer = Mix(tongue[ia], tongue[ia + 1], fa - ia);
    const float inner = 0.42f;
    float band;
    if (r < inner) {
      float k = r / inner, k3 = k * k * k;
      // The sixth power keeps the middle nearly clear: halfway to the inner radius the band is
      // about 0.008. The three branches meet at 0.5 and at 1, so no ring shows where they join.
      // The last one needs outer to stay above 0.58, which the 0.66 base of the tongues provides.
      band = k3 * k3 * 0.5f;
    } else if (r < 0.58f) {
      band = 0.5f + 0.5f * SmoothStep(inner, 0.58f, r);
    } else {
      band = 1 - SmoothStep(0.58f, outer, r);
    }
    // Noise is sampled by direction rather than by angle, so there is no seam where the angle
    // wraps.
    float flicker = 0.75f + 0.25f * ValueNoise(ux * 7 + 3, uy * 7 + r * 9, 99u);
    float heat = Clamp01(band * flicker);
    // Fade to nothing well before the image edge.
    heat *= 1 - SmoothStep(0.86f, 0.98f, r);
    if (heat <= 0.002f) return Color{0, 0, 0, 0};
    Color col;
    // Neighbouring ramps share their end colours, so the change from red through orange and yellow
    // to near white has no steps.
    if (heat < 0.35f) col = Mix(Color::Rgb(150, 20, 8), Color::Rgb(235, 90, 20), heat / 0.35f);
    else if (heat < 0.7f) col = Mix(Color::Rgb(235, 90, 20), Color::Rgb(255, 190, 50), (heat - 0.35f) / 0.35f);
    else col = Mix(Color::Rgb(255, 190, 50), Color::Rgb(255, 248, 210), (heat - 0.7f) / 0.3f);
    // Lifts the middle of the range while keeping both ends: 0.5 becomes 0.575, and 1 stays 1.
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
    // The old a is needed for b, so the new real part waits in t until b is done. Each call
    // doubles the angle of a unit vector.
    auto sq = [](float& a, float& b) { float t = a * a - b * b; b = 2 * a * b; a = t; };
    float r2r = zr, r2i = zi;
    sq(r2r, r2i);  // z^2
    float r4r = r2r, r4i = r2i;
    sq(r4r, r4i);  // z^4
    float r8r = r4r, r8i = r4i;
    sq(r8r, r8i);  // z^8
    // The real part of z^8 times z^4 is cos(12 a), giving twelve rays 30 degrees apart: at 0 and
    // 30 degrees it is 1, at 15 degrees it is -1.
    float c12 = r8r * r4r - r8i * r4i;
    float k = 0.5f + 0.5f * c12, k2 = k * k;
    // The sixth power narrows the rays: where k is 0.5, only 1/64 is left.
    float rays = k2 * k2 * k2 * (1 - r) * 0.35f;
    // The rays are faded in between 0.3 and 0.6 of the radius, because nearer the centre they
    // would crowd together.
    float alpha = Clamp01(0.9f * halo + rays * SmoothStep(0.3f, 0.6f, r));
    Color col = Mix(kGoldHi, kGold, Clamp01(r * 1.2f));
    return WithAlpha(col, alpha);
  });
  return cv.ToImage("level_glow");
}

}  // namespace zorvat::art::gen
