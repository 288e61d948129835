#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "assets/art.h"
#include "assets/generate.h"

using namespace zorvat;

namespace {

struct Px {
  int r, g, b, a;
  int Luma() const { return (r * 3 + g * 6 + b) / 10; }
};

Px At(const eng::Image& img, int x, int y) {
  uint32_t p = img.at(x, y);
  return {int(p & 0xff), int((p >> 8) & 0xff), int((p >> 16) & 0xff), int(p >> 24)};
}

// A point given in world units, relative to the centre of an image that is
// `units` world units wide (world y up).
Px AtWorld(const eng::Image& img, float units, float wx, float wy) {
  float ppu = img.width / units;
  int x = int(std::floor(img.width * 0.5f + wx * ppu));
  int y = int(std::floor(img.height * 0.5f - wy * ppu));
  return At(img, x, y);
}

bool IsHole(int x, int y) { return (x >= 2 && x <= 4) || (y >= 2 && y <= 4); }

}  // namespace

TEST(Art, WorldArtIsSquareAndPanelsAreTheSizeAsked) {
  struct Case {
    std::string what;
    std::function<eng::ImagePtr()> make;
    int w, h;
  };
  const std::vector<Case> cases = {
      {"background", [] { return art::Background(540, 960); }, 540, 960},
      {"paper", [] { return art::Panel(461, 133, art::PanelStyle::Paper); }, 461, 133},
      {"dark", [] { return art::Panel(520, 50, art::PanelStyle::Dark); }, 520, 50},
      {"lacquer", [] { return art::Panel(300, 401, art::PanelStyle::Lacquer); }, 300, 401},
      {"glass", [] { return art::Panel(99, 31, art::PanelStyle::Glass); }, 99, 31},
      {"primary", [] { return art::ButtonImage(220, 72, art::ButtonStyle::Primary); }, 220, 72},
      {"secondary", [] { return art::ButtonImage(181, 57, art::ButtonStyle::Secondary); }, 181, 57},
      {"danger", [] { return art::ButtonImage(160, 60, art::ButtonStyle::Danger); }, 160, 60},
      {"icon", [] { return art::ButtonImage(60, 60, art::ButtonStyle::Icon); }, 60, 60},
      {"link", [] { return art::ButtonImage(120, 40, art::ButtonStyle::Link); }, 120, 40},
      {"checkbox", [] { return art::Checkbox(37, true); }, 37, 37},
      {"switch", [] { return art::SwitchImage(90, 44, false); }, 90, 44},
      {"badge", [] { return art::AchievementBadge(7, 96); }, 96, 96},
      {"seal", [] { return art::EarnedMark(48); }, 48, 48},
      {"empty panel", [] { return art::Panel(0, -5, art::PanelStyle::Paper); }, 1, 1},
  };
  for (const auto& c : cases) {
    eng::ImagePtr img = c.make();
    ASSERT_TRUE(img) << c.what;
    EXPECT_EQ(img->width, c.w) << c.what;
    EXPECT_EQ(img->height, c.h) << c.what;
    EXPECT_EQ(img->pixels.size(), size_t(c.w) * c.h) << c.what;
  }
  // World art: width over height matches the documented world size.
  struct World {
    std::string what;
    eng::ImagePtr img;
    float w, h;
  };
  const std::vector<World> world = {
      {"board", art::Board(), 7.6f, 7.6f},         {"piece", art::PieceDisc(0), 0.9f, 0.9f},
      {"own", art::OwnHoleMarker(), 1, 1},         {"landing", art::LandingMarker(), 1, 1},
      {"token", art::TokenTablet(), 0.6f, 0.8f},   {"fire", art::FireCircle(), 2, 2},
      {"glow", art::LevelGlow(), 1.4f, 1.4f},
  };
  for (const auto& c : world) {
    EXPECT_NEAR(float(c.img->width) / c.img->height, c.w / c.h, 0.02f) << c.what;
    // At least 64 pixels to a world unit: sharp at the default window.
    EXPECT_GE(c.img->width, int(c.w * 64)) << c.what;
  }
}

TEST(Art, EachPictureIsMadeOnceAndShared) {
  EXPECT_EQ(art::Board(), art::Board());
  EXPECT_EQ(art::Panel(200, 100, art::PanelStyle::Paper), art::Panel(200, 100, art::PanelStyle::Paper));
  EXPECT_NE(art::Panel(200, 100, art::PanelStyle::Paper), art::Panel(200, 100, art::PanelStyle::Dark));
  EXPECT_NE(art::Panel(200, 100, art::PanelStyle::Paper), art::Panel(200, 101, art::PanelStyle::Paper));
  EXPECT_NE(art::Checkbox(40, true), art::Checkbox(40, false));
  EXPECT_NE(art::AchievementBadge(3, 96), art::AchievementBadge(4, 96));
}

TEST(Art, BoardIsTheCrossOfHolesWhereTheGamePutsThem) {
  eng::ImagePtr board = art::Board();
  const eng::Image& img = *board;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      float wx = x - 3.0f, wy = y - 3.0f;
      if (!IsHole(x, y)) {
        // The cut-away corners are see-through.
        EXPECT_EQ(AtWorld(img, 7.6f, wx, wy).a, 0) << x << "," << y;
        continue;
      }
      Px centre = AtWorld(img, 7.6f, wx, wy);
      EXPECT_EQ(centre.a, 255) << "hole floor " << x << "," << y;
      // Opaque all round the rim of the hole, off the ink lines.
      for (auto [dx, dy] : {std::pair{0.25f, 0.25f}, {-0.25f, 0.25f}, {0.25f, -0.25f}, {-0.25f, -0.25f}})
        EXPECT_EQ(AtWorld(img, 7.6f, wx + dx, wy + dy).a, 255) << "rim " << x << "," << y;
      // Carved: the hole is darker than the board beside it (towards the
      // middle, away from the groove along the outline).
      float tx = wx > 0 ? -0.42f : 0.42f, ty = wy > 0 ? -0.42f : 0.42f;
      Px beside = AtWorld(img, 7.6f, wx + tx, wy + ty);
      EXPECT_LT(centre.Luma() + 40, beside.Luma()) << "hole " << x << "," << y;
    }
  // The image's own corners and the notch between two arms are empty.
  EXPECT_EQ(At(img, 0, 0).a, 0);
  EXPECT_EQ(At(img, img.width - 1, img.height - 1).a, 0);
  EXPECT_EQ(AtWorld(img, 7.6f, 2.1f, 2.1f).a, 0);
  // The arms reach out past the outer holes.
  EXPECT_EQ(AtWorld(img, 7.6f, 3.5f, 0).a, 255);
  EXPECT_EQ(AtWorld(img, 7.6f, 0, -3.5f).a, 255);
}

TEST(Art, SoldierRingIsInkAndPromotedRingsAreRed) {
  // The ring runs at 0.83 of the face radius; sample it to the right of the centre.
  auto ring = [](const eng::Image& img) {
    float c = img.width * 0.5f, faceR = img.width * 0.435f;
    return At(img, int(c + 0.83f * faceR), int(c));
  };
  Px zu = ring(*art::PieceDisc(0));
  EXPECT_LT(zu.Luma(), 80);
  EXPECT_LT(std::abs(zu.r - zu.g), 40);
  for (int type = 1; type <= 3; ++type) {
    Px p = ring(*art::PieceDisc(type));
    EXPECT_GT(p.r, p.g + 80) << type;
    EXPECT_GT(p.r, p.b + 80) << type;
  }
  // The centre is left plain ivory for the character drawn over it.
  const eng::Image& disc = *art::PieceDisc(0);
  Px mid = At(disc, disc.width / 2, disc.height / 2);
  EXPECT_EQ(mid.a, 255);
  EXPECT_GT(mid.Luma(), 200);
  EXPECT_EQ(At(disc, 0, 0).a, 0);
}

TEST(Art, RoundedPanelsAndButtonsHaveClearCornersAndSolidMiddles) {
  struct Case {
    std::string what;
    eng::ImagePtr img;
    int minCentreAlpha, maxCentreAlpha;
  };
  const std::vector<Case> cases = {
      {"paper", art::Panel(300, 200, art::PanelStyle::Paper), 255, 255},
      {"lacquer", art::Panel(300, 200, art::PanelStyle::Lacquer), 255, 255},
      {"dark", art::Panel(300, 200, art::PanelStyle::Dark), 180, 254},
      {"glass", art::Panel(300, 200, art::PanelStyle::Glass), 10, 150},
      {"primary", art::ButtonImage(200, 64, art::ButtonStyle::Primary), 255, 255},
      {"secondary", art::ButtonImage(200, 64, art::ButtonStyle::Secondary), 255, 255},
      {"danger", art::ButtonImage(200, 64, art::ButtonStyle::Danger), 255, 255},
      {"icon", art::ButtonImage(64, 64, art::ButtonStyle::Icon), 255, 255},
      {"checkbox", art::Checkbox(40, false), 255, 255},
      {"switch", art::SwitchImage(90, 44, true), 255, 255},
  };
  for (const auto& c : cases) {
    const eng::Image& img = *c.img;
    int a = At(img, img.width / 2, img.height / 2).a;
    EXPECT_GE(a, c.minCentreAlpha) << c.what;
    EXPECT_LE(a, c.maxCentreAlpha) << c.what;
    for (auto [x, y] : {std::pair{0, 0}, {img.width - 1, 0}, {0, img.height - 1}, {img.width - 1, img.height - 1}})
      EXPECT_EQ(At(img, x, y).a, 0) << c.what << " corner " << x << "," << y;
  }
  // A link button draws nothing at all.
  const eng::Image& link = *art::ButtonImage(120, 40, art::ButtonStyle::Link);
  for (uint32_t p : link.pixels) ASSERT_EQ(p >> 24, 0u);
}

TEST(Art, CheckedBoxAndSwitchStatesLookDifferent) {
  const eng::Image& off = *art::Checkbox(40, false);
  const eng::Image& on = *art::Checkbox(40, true);
  // The checked box is red lacquer with a light tick; the empty one is ivory.
  EXPECT_GT(At(off, 20, 8).Luma(), 180);
  Px onFill = At(on, 10, 30);
  EXPECT_GT(onFill.r, onFill.g + 60);
  // Where the tick crosses (0.44, 0.70) of the box it is light.
  EXPECT_GT(At(on, int(40 * 0.44f), int(40 * 0.70f)).Luma(), 180);

  // The knob (light ivory) sits right when on, left when off.
  const eng::Image& sOn = *art::SwitchImage(90, 44, true);
  const eng::Image& sOff = *art::SwitchImage(90, 44, false);
  EXPECT_GT(At(sOn, 90 - 22, 22).Luma(), At(sOn, 22, 22).Luma() + 40);
  EXPECT_GT(At(sOff, 22, 22).Luma(), At(sOff, 90 - 22, 22).Luma() + 40);
}

TEST(Art, TwelveDistinctBadgesColouredByMode) {
  std::set<std::vector<uint32_t>> seen;
  for (int i = 1; i <= 12; ++i) {
    const eng::Image& b = *art::AchievementBadge(i, 96);
    EXPECT_TRUE(seen.insert(b.pixels).second) << "badge " << i << " repeats another";
    EXPECT_EQ(At(b, 0, 0).a, 0) << i;
  }
  // The medal's field, just inside the rim at the left: jade for the normal
  // mode, red for the chess mode, blue for the endless mode.
  auto field = [](int i) {
    const eng::Image& b = *art::AchievementBadge(i, 96);
    return At(b, int(96 * 0.5f - 96 * 0.37f + 96 * 0.075f), int(96 * 0.43f));
  };
  Px normal = field(1), chess = field(3), endless = field(9);
  EXPECT_GT(normal.g, normal.r + 30);
  EXPECT_GT(chess.r, chess.g + 60);
  EXPECT_GT(endless.b, endless.r + 30);
  // Out-of-range numbers still give a medal rather than failing.
  EXPECT_EQ(art::AchievementBadge(0, 64)->width, 64);
  EXPECT_EQ(art::AchievementBadge(99, 64)->width, 64);
}

TEST(Art, EarnedSealIsRedInkWithClearCorners) {
  const eng::Image& seal = *art::EarnedMark(64);
  int inked = 0, red = 0;
  for (int y = 0; y < seal.height; ++y)
    for (int x = 0; x < seal.width; ++x) {
      Px p = At(seal, x, y);
      if (p.a < 128) continue;
      ++inked;
      red += p.r > p.g + 80 && p.r > p.b + 80;
    }
  EXPECT_GT(inked, 64 * 64 / 4);
  EXPECT_EQ(red, inked);
  EXPECT_EQ(At(seal, 0, 0).a, 0);
}

TEST(Art, EffectsFadeOutBeforeTheirEdges) {
  for (const auto& img : {art::FireCircle(), art::LevelGlow(), art::LandingMarker(), art::OwnHoleMarker()}) {
    const eng::Image& im = *img;
    for (int i = 0; i < im.width; ++i) {
      ASSERT_EQ(At(im, i, 0).a, 0) << im.debugName;
      ASSERT_EQ(At(im, i, im.height - 1).a, 0) << im.debugName;
      ASSERT_EQ(At(im, 0, i).a, 0) << im.debugName;
      ASSERT_EQ(At(im, im.width - 1, i).a, 0) << im.debugName;
    }
  }
  // The fire burns in a ring: brighter at 0.6 of its radius than at its heart.
  const eng::Image& fire = *art::FireCircle();
  float c = fire.width * 0.5f;
  EXPECT_GT(At(fire, int(c + 0.6f * c * 0.9f), int(c)).a, At(fire, int(c), int(c)).a + 100);
  // The glow is strongest next to a piece's edge.
  const eng::Image& glow = *art::LevelGlow();
  EXPECT_GT(At(glow, int(glow.width * 0.5f + glow.width * 0.3f), glow.height / 2).a, 100);
}

TEST(Art, BackgroundIsOpaqueAndDarkerBelow) {
  const eng::Image& bg = *art::Background(540, 960);
  for (uint32_t p : bg.pixels) ASSERT_EQ(p >> 24, 0xffu);
  EXPECT_GT(At(bg, 270, 100).Luma(), At(bg, 270, 940).Luma());
}

// The margins of a window of another shape continue the backdrop: its own
// part is the screen's backdrop pixel for pixel, wherever it sits, and no
// step shows at the seam. The game copies that part from the backdrop it
// has; drawn whole instead, the picture is the same.
TEST(Art, BackgroundAroundContinuesTheScreensBackdrop) {
  const eng::Image& bg = *art::Background(540, 960);
  struct Case { int w, h; };
  for (Case c : {Case{540, 960}, Case{540, 1170}, Case{2080, 960}, Case{601, 961}, Case{541, 960}}) {
    const eng::ImagePtr made = art::BackgroundAround(540, 960, c.w, c.h);
    const eng::Image& out = *made;
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    const eng::ImagePtr whole = art::gen::BackgroundAround(540, 960, c.w, c.h, nullptr);
    ASSERT_TRUE(whole->pixels == out.pixels) << c.w << "x" << c.h;
    const int ox = (c.w - 540) / 2, oy = (c.h - 960) / 2;
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 540; ++x)
        ASSERT_EQ(whole->at(x + ox, y + oy), bg.at(x, y)) << c.w << "x" << c.h << " at " << x << "," << y;
    for (uint32_t p : out.pixels) ASSERT_EQ(p >> 24, 0xffu);
    // Across the seam neighbours differ no more than neighbours inside do.
    auto step = [&](int x0, int y0, int x1, int y1) {
      Px a = At(out, x0, y0), b = At(out, x1, y1);
      return std::abs(a.Luma() - b.Luma());
    };
    for (int x = ox; oy > 0 && x < ox + 540; x += 37) {
      EXPECT_LE(step(x, oy - 1, x, oy), 8) << c.w << "x" << c.h << " x " << x;
    }
    for (int y = oy; ox > 0 && y < oy + 960; y += 41) {
      EXPECT_LE(step(ox - 1, y, ox, y), 8) << c.w << "x" << c.h << " y " << y;
    }
  }
}
