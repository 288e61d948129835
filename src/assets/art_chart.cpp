// The results chart of 战绩: lacquer bars for games, gold ones under a star
// for wins, on faint ink grid lines.
#include <cstdint>

#include "assets/art_style.h"

namespace zorvat::art {

namespace {

constexpr size_t kMinSlots = 10;
// The star's room above the highest line, and the foot line, as parts of h.
constexpr float kHead = 0.09f, kFoot = 0.975f;

}  // namespace

ChartScale ChartScaleFor(std::span<const ChartBar> bars, bool piecesLeft) {
  int64_t high = piecesLeft ? 5 : 1;
  for (const ChartBar& b : bars) high = std::max<int64_t>(high, b.value);
  // Far above any score the game keeps; the top stays an int.
  high = std::min<int64_t>(high, 1000000000);
  // The least of 1, 2, 5 times a power of ten that reaches `high` in four steps.
  for (int64_t p = 1;; p *= 10)
    for (int64_t m : {1, 2, 5}) {
      const int64_t step = m * p;
      if (step * 4 >= high) {
        const int64_t top = (high + step - 1) / step * step;
        return {int(top), int(step)};
      }
    }
}

float ChartLineY(const ChartScale& scale, double value, float h) {
  const double top = std::max(1, scale.top);
  const double t = std::clamp(value / top, 0.0, 1.0);
  return float(h * kHead + (1 - t) * h * (kFoot - kHead));
}

float ChartBarX(size_t i, size_t n, float w) {
  const size_t slots = std::max(n, kMinSlots);
  return float(slots - n + i + 0.5) * w / float(slots);
}

eng::ImagePtr ResultChart(std::span<const ChartBar> bars, const ChartScale& scale, int w, int h) {
  using namespace gen;
  w = ClampSize(w), h = ClampSize(h);
  Canvas cv(w, h);
  const float fh = float(h), fw = float(w);
  const float line = std::max(1.0f, fh / 290);

  // Grid lines, the foot line darker.
  // A scale not made by ChartScaleFor still draws a bounded number of lines.
  const int64_t step = std::max<int64_t>({1, scale.step, (int64_t(scale.top) + 19) / 20});
  for (int64_t v = 0; v <= scale.top; v += step) {
    const float y = ChartLineY(scale, double(v), fh);
    const float half = v == 0 ? line : line * 0.5f;
    const Color ink = WithAlpha(kInk, v == 0 ? 0.6f : 0.16f);
    cv.Paint(0, FloorInt(y - half - 1), w, FloorInt(y + half + 2), [&](float, float py) {
      return WithAlpha(ink, ink.a * Cov(std::fabs(py - y) - half));
    });
  }

  const size_t n = bars.size();
  const float slot = fw / float(std::max(n, kMinSlots));
  const float hw = std::max(0.75f, slot * 0.31f);
  const float foot = ChartLineY(scale, 0, fh) - line;
  // A game that scored nothing still shows as a stub.
  const float stub = std::max(2.0f, fh * 0.012f);
  for (size_t i = 0; i < n; ++i) {
    const ChartBar& b = bars[i];
    const float cx = ChartBarX(i, n, fw);
    const float top = std::min(ChartLineY(scale, b.value, fh), foot - stub);
    const float r = std::min(hw * 0.7f, 0.02f * fh);
    // The box runs below the foot line and is cut there: square at the foot.
    auto sd = [&](float x, float y) {
      return SdRoundBox(x, y, cx, (top + foot + r) * 0.5f, hw, (foot + r - top) * 0.5f, r);
    };
    const int x0 = FloorInt(cx - hw - 4), x1 = FloorInt(cx + hw + 6);
    const int y0 = FloorInt(top - 2), y1 = FloorInt(foot) + 1;
    const float lift = std::max(1.0f, hw * 0.25f);
    cv.Paint(x0, y0, x1, y1, [&](float x, float y) {
      if (y > foot) return Color{0, 0, 0, 0};
      return WithAlpha(kBlack, 0.2f * Soft(sd(x - lift, y), lift));
    });
    cv.Paint(x0, y0, x1, y1, [&](float x, float y) {
      if (y > foot) return Color{0, 0, 0, 0};
      const float d = sd(x, y);
      const float cov = Cov(d);
      if (cov <= 0) return Color{0, 0, 0, 0};
      const float t = Clamp01((y - top) / std::max(1.0f, foot - top));
      Color col = b.win ? Metal(0.15f + 0.7f * t) : Mix(kLacquerHi, kLacquerLo, t);
      // A gloss down the lit left side, and a darker rim.
      col = Mix(col, kIvoryHi, 0.22f * (1 - SmoothStep(0, hw, x - (cx - hw))));
      col = Mix(col, b.win ? kGoldLo : Scale(kLacquerLo, 0.6f), Cov(std::fabs(d + 0.6f * line) - 0.6f * line));
      return WithAlpha(col, cov);
    });
    if (!b.win) continue;
    const float R = std::max(2.0f, std::min(slot * 0.5f, fh * 0.04f));
    const float sy = top - R - std::max(1.0f, fh * 0.01f);
    cv.Paint(FloorInt(cx - R - 2), FloorInt(sy - R - 2), FloorInt(cx + R + 3), FloorInt(sy + R + 3),
             [&](float x, float y) {
               const float d = SdStar(x, y, cx, sy, R, R * 0.45f, 5);
               const float cov = Cov(d);
               if (cov <= 0) return Color{0, 0, 0, 0};
               Color col = Metal((y - (sy - R)) / (2 * R));
               col = Mix(col, kGoldLo, Cov(std::fabs(d + line * 0.6f) - line * 0.6f));
               return WithAlpha(col, cov);
             });
  }
  return cv.ToImage("result_chart");
}

}  // namespace zorvat::art
