// The results chart: its value axis and where its bars and stars land.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "assets/art.h"

using namespace zorvat;
using art::ChartBar;

namespace {

constexpr int kW = 400, kH = 300;

uint32_t Alpha(const eng::Image& img, int x, int y) { return img.at(x, y) >> 24; }
// A bar's or a star's pixel: opaque, unlike the faint grid lines.
bool Solid(const eng::Image& img, int x, int y) { return Alpha(img, x, y) > 230; }

// The first solid pixel from the top in column x, or -1.
int TopOf(const eng::Image& img, int x, int fromY = 0) {
  for (int y = fromY; y < img.height; ++y)
    if (Solid(img, x, y)) return y;
  return -1;
}

int BarX(size_t i, size_t n) { return int(art::ChartBarX(i, n, kW)); }

std::vector<ChartBar> Bars(std::vector<int> values, bool piecesLeft) {
  std::vector<ChartBar> bars;
  for (int v : values) bars.push_back({v, piecesLeft && v == 1});
  return bars;
}

}  // namespace

TEST(ChartScale, ReachesTheHighestResultInAtMostFourRoundSteps) {
  const struct {
    const char* name;
    std::vector<int> values;
    bool piecesLeft;
    int top, step;
  } cases[] = {
      {"no game", {}, true, 6, 2},
      {"one win: a short bar, not a full one", {1}, true, 6, 2},
      {"all equal", {7, 7, 7, 7}, true, 8, 2},
      {"a full board", {31, 2}, true, 40, 10},
      {"endless, all nothing", {0, 0, 0}, false, 1, 1},
      {"endless, small", {12, 3}, false, 15, 5},
      {"endless, the highest score kept", {100000000, 0}, false, 100000000, 50000000},
      {"endless, just under it", {99999999}, false, 100000000, 50000000},
      {"beyond anything kept: no overflow", {INT_MAX}, false, 1000000000, 500000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const art::ChartScale s = art::ChartScaleFor(Bars(c.values, c.piecesLeft), c.piecesLeft);
    EXPECT_EQ(s.top, c.top);
    EXPECT_EQ(s.step, c.step);
  }
}

// Each bar ends on the line of its value, in its own place, newest at the right.
TEST(ResultChart, BarsReachTheirValuesInTheirPlaces) {
  const struct {
    const char* name;
    std::vector<int> values;
    bool piecesLeft;
  } cases[] = {
      {"one game", {3}, true},
      {"thirty games", [] {
         std::vector<int> v;
         for (int i = 0; i < 30; ++i) v.push_back(i % 7 + 2);
         return v;
       }(), true},
      {"all equal", {40, 40, 40, 40, 40}, false},
      {"endless scores large", {100000000, 25000000, 50000000, 75000000}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ChartBar> bars = Bars(c.values, c.piecesLeft);
    const art::ChartScale s = art::ChartScaleFor(bars, c.piecesLeft);
    const eng::ImagePtr img = art::ResultChart(bars, s, kW, kH);
    ASSERT_EQ(img->width, kW);
    ASSERT_EQ(img->height, kH);
    for (size_t i = 0; i < bars.size(); ++i) {
      const int top = TopOf(*img, BarX(i, bars.size()));
      EXPECT_NEAR(top, art::ChartLineY(s, bars[i].value, kH), 2.5) << "bar " << i;
    }
    // Just above the foot line, one solid run per game and nothing else.
    const int y = int(art::ChartLineY(s, 0, kH)) - 4;
    int runs = 0;
    for (int x = 0; x < kW; ++x) runs += Solid(*img, x, y) && (x == 0 || !Solid(*img, x - 1, y));
    EXPECT_EQ(runs, int(bars.size()));
    // The places left of the oldest game stay empty.
    if (bars.size() < 10) {
      for (size_t k = 0; k < 10 - bars.size(); ++k)
        EXPECT_EQ(TopOf(*img, int(art::ChartBarX(k, 10, kW))), -1) << "place " << k;
    }
  }
}

TEST(ResultChart, AGameOfNoScoreStillShowsAndTheGridIsFaint) {
  const std::vector<ChartBar> bars = Bars({0, 20}, false);
  const art::ChartScale s = art::ChartScaleFor(bars, false);
  const eng::ImagePtr img = art::ResultChart(bars, s, kW, kH);
  const int foot = int(art::ChartLineY(s, 0, kH));
  const int stub = TopOf(*img, BarX(0, 2));
  EXPECT_GT(stub, foot - 12);
  EXPECT_LT(stub, foot - 1);
  // Between the bars, the top grid line is there but lets the panel through.
  const int between = (BarX(0, 2) + BarX(1, 2)) / 2;
  const int line = int(art::ChartLineY(s, s.top, kH));
  uint32_t most = 0;
  for (int y = line - 2; y <= line + 2; ++y) most = std::max(most, Alpha(*img, between, y));
  EXPECT_GT(most, 10u);
  EXPECT_LT(most, 100u);
}

// A win is gold under a star; a loss is red with nothing above it.
TEST(ResultChart, WinsAreGoldUnderAStar) {
  const std::vector<ChartBar> bars = Bars({4, 1, 6}, true);
  const art::ChartScale s = art::ChartScaleFor(bars, true);
  const eng::ImagePtr img = art::ResultChart(bars, s, kW, kH);
  auto colour = [&](size_t i) {
    const int x = BarX(i, bars.size());
    const uint32_t p = img->at(x, int(art::ChartLineY(s, 0, kH)) - 6);
    return std::vector<int>{int(p & 0xff), int((p >> 8) & 0xff), int((p >> 16) & 0xff)};
  };
  const std::vector<int> win = colour(1), loss = colour(0);
  EXPECT_GT(win[1], 120) << "gold has green in it";
  EXPECT_GT(win[0], win[2] + 60);
  EXPECT_LT(loss[1], 90) << "lacquer is red";
  EXPECT_GT(loss[0], loss[1] + 60);
  for (size_t i = 0; i < bars.size(); ++i) {
    const int x = BarX(i, bars.size());
    const int barTop = int(art::ChartLineY(s, bars[i].value, kH));
    // Anything solid starting well above the bar's own top is its star.
    const int first = TopOf(*img, x);
    const bool star = first >= 0 && first < barTop - 3;
    EXPECT_EQ(star, bars[i].win) << "bar " << i;
  }
}

// The value axis runs up the picture evenly, with room above its top line
// for a star and the foot line inside the picture.
TEST(ResultChart, LinesRiseEvenlyInsideThePicture) {
  const art::ChartScale s{40, 10};
  const float foot = art::ChartLineY(s, 0, kH), top = art::ChartLineY(s, 40, kH);
  EXPECT_LT(foot, kH);
  EXPECT_GT(foot, kH * 0.9f);
  EXPECT_GT(top, 12);
  EXPECT_LT(top, foot);
  EXPECT_NEAR(art::ChartLineY(s, 10, kH) - top, 3 * (foot - art::ChartLineY(s, 10, kH)), 0.01);
  // Beyond the axis: on its ends, never off the picture.
  EXPECT_EQ(art::ChartLineY(s, 90, kH), top);
  EXPECT_EQ(art::ChartLineY(s, -5, kH), foot);
  // Bars keep ten places at least, the newest at the right end.
  EXPECT_NEAR(art::ChartBarX(0, 1, kW), kW - kW / 20.0f, 0.01);
  EXPECT_NEAR(art::ChartBarX(29, 30, kW), kW - kW / 60.0f, 0.01);
  EXPECT_NEAR(art::ChartBarX(0, 30, kW), kW / 60.0f, 0.01);
}
