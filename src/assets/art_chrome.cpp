// Chrome: panels, buttons, checkboxes and switches.
#include "assets/art_style.h"

namespace zorvat::art::gen {

// ---------------------------------------------------------------- widgets

eng::ImagePtr Panel(int w, int h, PanelStyle style) {
  // Zero or negative sizes become 1, so the gradients that divide by h never divide by zero.
  w = ClampSize(w), h = ClampSize(h);
  Direct cv(w, h);
  const float cx = w * 0.5f, cy = h * 0.5f;
  // The radius is 30% of the short side until it reaches 18: a panel 40 pixels high gets 12, and
  // from 60 pixels up it stays at 18.
  const float r = std::min(18.0f, std::min(w, h) * 0.3f);
  // Far from every edge only "deep inside" matters, not the distance.
  const float margin = 26;
  // The shortcut holds only while no style looks deeper than the margin. The deepest reader is
  // Paper's ageing, which starts at -22; a rim effect placed more than 26 pixels in would need a
  // larger margin. Panels up to 52 pixels on a side never take the shortcut.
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
        // Brightness varies by about 1.5% either way. The hash takes the whole pixel and a fixed
        // seed, so the same size gives the same speckle each time.
        col = Scale(col, 0.985f + 0.03f * Hash01(int(x), int(y), 3u));
        // Aged edges.
        col = Mix(col, Color::Rgb(214, 184, 136), 0.55f * SmoothStep(-22, 0, d));
        // The pattern fabs(d + k) - w, used for the trim in all styles, is a line k pixels inside
        // the edge and w to either side of it. Here it runs from 6.1 to 7.9 pixels in.
        col = Mix(col, Color::Rgb(150, 88, 48), Cov(std::fabs(d + 7) - 0.9f));
        col = Mix(col, Color::Rgb(120, 70, 38), 0.8f * SmoothStep(-2.5f, 0, d));
        return WithAlpha(col, cov);
      });
      break;
    }
    case PanelStyle::Dark: {
      // The grain keeps one finished row at a time and refills it when y changes, so it relies on
      // the pixels being visited row by row.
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
        // The gold goes on after the gloss so that the gloss doesn't wash it out. The wide band
        // covers 1.9 to 5.1 pixels in, which leaves lacquer showing before the fine line at 9.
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
        // Opacity falls from 0.28 at the top to 0.16 at half height and stays there; the rim line
        // is then pulled up to 0.6.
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

// Link and Icon return early. The other styles share one shape: a full-size box in the lip colour
// with a shorter face laid over it, so that a strip of lip shows at the foot.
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
      // Moving the centre up by half the lip and shrinking the radius by the same amount keeps the
      // top edges together and opens the whole lip below. With R = 50 and lip = 4 the face has
      // radius 48 and sits 2 pixels higher.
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
  // Only Secondary reaches the default here. A new style would also land there and take the wood
  // colours, but not the grain, which tests for Secondary itself.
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
  // Rounding keeps the lip a whole number of pixels: a height of 60 gives 4.2, drawn as 4.
  const float lip = std::max(2.0f, std::round(h * 0.07f));
  const WoodGrain grain(w, h, 0, 0, 60.0f, 99u);
  cv.PaintAll([&](float x, float y) {
    float d = SdRoundBox(x, y, cx, cy, cx - 0.5f, cy - 0.5f, r);
    float cov = Cov(d);
    if (cov <= 0) return Color{0, 0, 0, 0};
    float df = SdRoundBox(x, y, cx, cy - lip * 0.5f, cx - 0.5f, cy - 0.5f - lip * 0.5f, r);
    // The gradient spans the face alone, so rows in the lip would pass 1 without the clamp.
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
    // The empty box runs dark to light and the ticked one light to dark, so one looks hollow and
    // the other raised.
    Color col = checked ? Mix(kLacquerHi, kLacquerLo, t) : Mix(kIvoryLo, kIvoryHi, t);
    if (!checked)  // a little depth under the top edge
      col = Scale(col, 1 - 0.12f * (1 - SmoothStep(0, s * 0.3f, y - bw)));
    // Negating the distance selects the outer rim, where d is above -bw, instead of the inside. A
    // 40 pixel box gets a rim of 2.8 pixels.
    col = Mix(col, checked ? kGold : kInk, Cov(-(d + bw)));
    if (checked) {
      // The two strokes share an end point, and taking the smaller distance joins them into one
      // shape without a seam at the bend.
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
  // The knob shares its centre with the track's rounded end, so the gap around it is even. At 60 x
  // 30, R is 14 and the centre is at 15 when off and 45 when on.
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
    // Multiplying by the track's coverage keeps the shadow from spilling outside the switch.
    float sh = 0.35f * Soft(ks, 2.0f) * cov;
    // The shadow colour carries the larger of the two alphas, so that darkening the track doesn't
    // also make it more transparent.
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

}  // namespace zorvat::art::gen
