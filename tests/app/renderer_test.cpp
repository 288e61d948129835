/*
 * Draws small display lists through DrawListRenderer into an off-screen surface and judges the
 * result from the pixels read back. The fixture builds a surface, an SDL software renderer on it
 * and the list renderer on top; the helpers make draw items, and Ink turns the drawn pixels into a
 * bounding box. Most checks compare that box or single pixels with numbers worked out by hand,
 * while the tests on prepared and borrowed texts compare the whole picture with one from a fresh
 * renderer. All renderers of a test share one surface, so a picture must be copied out before the
 * next Draw.
 */
#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/backend/sdl/renderer.h"
#include "sdl_fixture.h"

namespace zorvat::testing {
namespace {
using eng::Color;
using eng::DrawItem;
using eng::DrawList;
using eng::Rect;

// A software renderer drawing into a 540 x 960 surface we can read back.
class RendererTest : public FontTest {
 protected:
  // Each layer is built on the one before it, so the order is fixed: surface, SDL renderer, list
  // renderer. A failed assertion here keeps the test body from running with null pointers.
  void SetUp() override {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    draw = std::make_unique<eng::sdl::DrawListRenderer>(renderer, fonts);
  }
  void TearDown() override {
    // Taken down in the reverse order: the list renderer works on the SDL renderer, which in turn
    // draws into the surface.
    draw.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  SDL_Color At(int x, int y) const {
    // The pitch counts bytes per row and may be larger than 540 * 4, so rows are stepped by it.
    // RGBA32 names the byte order in memory, which makes p[0] red on every platform. Coordinates
    // are not checked and must lie on the surface.
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // The colours of the pixels in [x0, x1) x [y0, y1), row by row.
  std::vector<uint32_t> Pixels(int x0, int y0, int x1, int y1) const {
    std::vector<uint32_t> out;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        SDL_Color c = At(x, y);
        // Alpha is left out, so two pictures are equal when their visible colours are. For example
        // r 1, g 2, b 3 gives 0x030201.
        out.push_back(c.r | c.g << 8 | c.b << 16);
      }
    return out;
  }
  bool IsClear(int x, int y) const {
    SDL_Color c = At(x, y);
    // The colour the renderer clears to. Something drawn in exactly this colour would count as
    // clear, so the tests draw in colours far from it.
    return c.r == 22 && c.g == 16 && c.b == 12;
  }
  // Bounding box of every pixel differing from the clear colour inside `area`.
  SDL_Rect Ink(SDL_Rect area) const {
    // The box starts inside out, so the first inked pixel sets all four edges. A single pixel at
    // (5, 7) ends as {5, 7, 1, 1}.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = area.y; y < area.y + area.h; ++y)
      for (int x = area.x; x < area.x + area.w; ++x)
        if (!IsClear(x, y)) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    // No pixel was inked, since any hit would have set x1 to 0 or more. The zero rectangle is
    // returned instead of the inverted start values.
    if (x1 < 0) return {0, 0, 0, 0};
    // Both edges are inclusive, hence the + 1 in width and height.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  static DrawItem Solid(Rect r, Color c) {
    DrawItem d;
    d.kind = DrawItem::Quad;
    d.dest = r;
    d.color = c;
    return d;
  }
  static DrawItem Clip(Rect r) {
    DrawItem d;
    d.kind = DrawItem::ClipPush;
    d.dest = r;
    return d;
  }
  static DrawItem Pop() {
    DrawItem d;
    d.kind = DrawItem::ClipPop;
    return d;
  }
  // Alignment runs 0, 1, 2 for left, centre, right and likewise for top, middle, bottom. The text
  // is opaque white, unlike the dark clear colour, so Ink can find it.
  static DrawItem Text(const std::string& s, Rect r, int align, int valign, float size = 32) {
    DrawItem d;
    d.kind = DrawItem::Text;
    d.text = s;
    d.dest = r;
    d.fontSize = size;
    d.align = align;
    d.valign = valign;
    d.color = {1, 1, 1, 1};
    return d;
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<eng::sdl::DrawListRenderer> draw;
};

TEST_F(RendererTest, SolidAndImageQuadsWithTint) {
  auto img = std::make_shared<eng::Image>(2, 2);
  // Opaque green in every pixel, so the filtering of the enlarged image cannot change the colour
  // and only the tint matters.
  for (auto& p : img->pixels) p = eng::Image::Pack({0, 1, 0, 1});
  DrawList list;
  list.items.push_back(Solid({10, 10, 50, 50}, {1, 0, 0, 1}));
  DrawItem q;
  q.kind = DrawItem::Quad;
  q.dest = {100, 10, 50, 50};
  q.image = img;
  q.color = {1, 1, 1, 0.5f};
  list.items.push_back(q);
  q.dest = {200, 10, 50, 50};
  q.color = {0, 0, 1, 1};  // tint to black: green times zero blue
  list.items.push_back(q);
  draw->Draw(list);

  SDL_Color red = At(30, 30), half = At(125, 35), black = At(225, 35);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_TRUE(IsClear(70, 30));
  // Blending at alpha 0.5 averages with the backdrop: green (255 + 16) / 2 = 135, red (0 + 22) / 2
  // = 11. The margin of 3 allows for rounding.
  EXPECT_NEAR(half.g, (255 + 16) / 2, 3) << "half-transparent green over the backdrop";
  EXPECT_NEAR(half.r, 11, 3);
  EXPECT_EQ(black.g, 0);
  // The two image quads share one image under different tints, so the tint must not be part of
  // what the cache tells images apart by. The solid quad has no image and adds nothing.
  EXPECT_EQ(draw->imageCacheSize(), 1u) << "one upload for one image";
}

TEST_F(RendererTest, ClipsNestAndUnwind) {
  DrawList list;
  // The outer clip covers x 100 to 300 and the inner one x 140 to 340, y 140 to 190. Their
  // intersection is x 140 to 300, which gives the blue box its width of 160 and height of 50.
  list.items.push_back(Clip({100, 100, 200, 300}));
  list.items.push_back(Clip({140, 140, 200, 50}));
  list.items.push_back(Solid({0, 0, 540, 960}, {0, 0, 1, 1}));
  list.items.push_back(Pop());
  // Drawn across the whole width with one clip left, so it must come out cut to x 100 to 300.
  list.items.push_back(Solid({0, 300, 540, 10}, {0, 1, 0, 1}));
  list.items.push_back(Pop());
  list.items.push_back(Solid({0, 450, 540, 10}, {1, 0, 0, 1}));
  // An empty intersection draws nothing rather than everything.
  list.items.push_back(Clip({0, 500, 10, 10}));
  // Spans x 20 to 30 while its parent spans x 0 to 10, so nothing is left. The white quad that
  // follows would cover every other colour if the clip were ignored.
  list.items.push_back(Clip({20, 500, 10, 10}));
  list.items.push_back(Solid({0, 0, 540, 960}, {1, 1, 1, 1}));
  list.items.push_back(Pop());
  list.items.push_back(Pop());
  draw->Draw(list);

  // Each colour is looked for in its own horizontal strip, because Ink tells only drawn from clear
  // and not one colour from another.
  SDL_Rect blue = Ink({0, 0, 540, 290});
  EXPECT_EQ(blue.x, 140);
  EXPECT_EQ(blue.y, 140);
  EXPECT_EQ(blue.w, 160) << "the inner clip is cut by the outer one";
  EXPECT_EQ(blue.h, 50);
  SDL_Rect green = Ink({0, 290, 540, 100});
  EXPECT_EQ(green.x, 100) << "the outer clip still holds after the inner pop";
  EXPECT_EQ(green.w, 200);
  SDL_Rect red = Ink({0, 440, 540, 40});
  EXPECT_EQ(red.x, 0) << "no clip after both pops";
  EXPECT_EQ(red.w, 540);
  SDL_Rect all = Ink({0, 0, 540, 960});
  // The red band starts at y 450 and is 10 high, so the last ink ends at 460. The clips at y 500
  // would push this further down if they let anything through.
  EXPECT_EQ(all.y + all.h, 460) << "nothing below the red band";
}

TEST_F(RendererTest, RibbonFollowsItsPointsWithTheirWidths) {
  DrawList list;
  DrawItem r;
  r.kind = DrawItem::Ribbon;
  r.points = {{100, 600}, {300, 600}, {400, 700}};
  // These are half widths: around the line y = 600 the ribbon reaches from 590 to 610, so 606 is
  // inked while 613 and 580 are clear.
  r.widths = {10, 10, 2};
  r.colors = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  list.items.push_back(r);
  draw->Draw(list);
  EXPECT_EQ(At(200, 600).r, 255);
  EXPECT_FALSE(IsClear(200, 606));
  EXPECT_TRUE(IsClear(200, 613)) << "half width 10 around the line";
  EXPECT_TRUE(IsClear(200, 580));
  // (350, 650) is the middle of the slanting part. (350, 600) would lie on the first part if it
  // ran on straight, but that ends at x 300.
  EXPECT_FALSE(IsClear(350, 650));
  EXPECT_TRUE(IsClear(350, 600));
}

TEST_F(RendererTest, TextAlignsInsideItsRectangle) {
  struct Case {
    int align, valign;
  };
  // Spans x 40 to 500 and y 100 to 300, the limits the checks below use.
  const Rect box{40, 100, 460, 200};
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}}) {
    SCOPED_TRACE(c.align);
    DrawList list;
    list.items.push_back(Text("卒车马炮", box, c.align, c.valign));
    draw->Draw(list);
    SDL_Rect ink = Ink({0, 0, 540, 960});
    // Stops on missing text: an empty Ink is {0, 0, 0, 0}, whose margins would mean nothing.
    ASSERT_GT(ink.w, 100);
    EXPECT_GE(ink.x, 40);
    EXPECT_LE(ink.x + ink.w, 500);
    EXPECT_GE(ink.y, 100);
    EXPECT_LE(ink.y + ink.h, 300);
    // The four gaps between the ink and the box. Vertical limits are looser than horizontal ones
    // because a glyph's ink does not fill the height of its line.
    int left = ink.x - 40, right = 500 - (ink.x + ink.w), top = ink.y - 100, bottom = 300 - (ink.y + ink.h);
    if (c.align == 0) { EXPECT_LT(left, 8); }
    if (c.align == 2) { EXPECT_LT(right, 8); }
    if (c.align == 1) { EXPECT_NEAR(left, right, 6); }
    if (c.valign == 0) { EXPECT_LT(top, 16); }
    if (c.valign == 2) { EXPECT_LT(bottom, 16); }
    if (c.valign == 1) { EXPECT_NEAR(top, bottom, 16); }
  }
}

TEST_F(RendererTest, WrappedTextFillsTheMeasuredHeight) {
  eng::sdl::FontTextMetrics metrics(fonts);
  const std::string text = "主公，此局胜负已分，何不重整旗鼓再战一回？臣以为卒子过河便是车。";
  const float width = 200, size = 24;
  float h = metrics.WrappedHeight(text, size, width, false);
  // More than three font sizes, 72 pixels, shows that the text really wrapped; a single line would
  // make the checks below pointless.
  ASSERT_GT(h, 3 * size);
  DrawItem t = Text(text, {100, 100, width, 600}, 0, 0, size);
  t.wrap = true;
  DrawList list;
  list.items.push_back(t);
  draw->Draw(list);
  SDL_Rect ink = Ink({0, 0, 540, 960});
  EXPECT_GE(ink.x, 100);
  EXPECT_LE(ink.x + ink.w, 100 + int(width) + 1) << "lines stay within the wrap width";
  EXPECT_LE(ink.y + ink.h, 100 + int(h) + 1);
  // The ink has to end within one and a half font sizes, 36 pixels, of the measured bottom. If the
  // renderer broke the text into fewer lines than the metrics did, it would end higher.
  EXPECT_GT(ink.y + ink.h, 100 + int(h - size * 1.5f)) << "the last measured line has ink";
}

TEST_F(RendererTest, ShadowDrawsDarkBelowTheText) {
  DrawItem t = Text("卒", {0, 0, 540, 200}, 1, 1, 80);
  DrawList plain;
  plain.items.push_back(t);
  draw->Draw(plain);
  // The first Draw only finds out where the glyph's own ink ends, so that the rows below it can be
  // searched for the shadow.
  SDL_Rect a = Ink({0, 0, 540, 200});
  t.shadow = true;
  DrawList shadowed;
  shadowed.items.push_back(Solid({0, 0, 540, 200}, {1, 1, 1, 1}));
  shadowed.items.push_back(t);
  draw->Draw(shadowed);
  // White text on white: only the shadow shows, offset downwards.
  int darkBelow = 0;
  // Looks at the six rows just under the glyph. The background there is white, 255, so a red value
  // under 230 can come only from the shadow.
  for (int y = a.y + a.h; y < a.y + a.h + 6; ++y)
    for (int x = a.x; x < a.x + a.w; ++x)
      if (At(x, y).r < 230) ++darkBelow;
  EXPECT_GT(darkBelow, 0);
}

TEST_F(RendererTest, KnowsWhenTheListIsUnchanged) {
  auto img = std::make_shared<eng::Image>(4, 4);
  DrawItem q;
  q.kind = DrawItem::Quad;
  q.dest = {0, 0, 10, 10};
  q.image = img;
  DrawList list;
  list.items.push_back(q);
  list.items.push_back(Text("分", {0, 0, 100, 100}, 1, 1));
  EXPECT_FALSE(draw->SameAsLast(list)) << "nothing drawn yet";
  draw->Draw(list);
  EXPECT_TRUE(draw->SameAsLast(list));
  // The list still holds the same image pointer, so only the version number can reveal that the
  // pixels are new.
  img->version++;
  EXPECT_FALSE(draw->SameAsLast(list)) << "same image, new pixels";
  draw->Draw(list);
  // The copy shares the image with the list just drawn, so the moved text is the only difference.
  DrawList moved = list;
  moved.items[1].dest.x += 1;
  EXPECT_FALSE(draw->SameAsLast(moved));
  // The list itself equals the last one drawn, but its pixels were made for another density and
  // must not be reused.
  draw->SetOutputScale(2);
  EXPECT_FALSE(draw->SameAsLast(list)) << "a new density redraws";
}

TEST_F(RendererTest, ImagePixelsUpdateAndDeadImagesAreDropped) {
  auto img = std::make_shared<eng::Image>(1, 1);
  img->pixels[0] = eng::Image::Pack({1, 0, 0, 1});
  DrawItem q;
  q.kind = DrawItem::Quad;
  q.dest = {0, 0, 20, 20};
  q.image = img;
  DrawList list;
  list.items.push_back(q);
  draw->Draw(list);
  EXPECT_EQ(At(10, 10).r, 255);
  // Pixels are written in place, which the renderer cannot notice by itself; whoever changes them
  // must raise the version as well.
  img->pixels[0] = eng::Image::Pack({0, 0, 1, 1});
  img->version++;
  draw->Draw(list);
  EXPECT_EQ(At(10, 10).b, 255) << "a version bump re-uploads";
  EXPECT_EQ(At(10, 10).r, 0);

  // The list, the quad and the local pointer each share ownership of the image. All three must let
  // go before it can count as dead.
  list.items.clear();
  q.image.reset();
  img.reset();
  // The cache need not drop a dead image at once. The test only asks that it is gone after 40
  // further draws.
  for (int i = 0; i < 40; ++i) draw->Draw(list);
  EXPECT_EQ(draw->imageCacheSize(), 0u);
}

// A still picture drawn smaller than it is made looks the same from its
// first frame on: the second frame must not shift or soften it.
TEST_F(RendererTest, ShrunkPictureLooksTheSameOnItsFirstAndLaterFrames) {
  auto img = std::make_shared<eng::Image>(115, 115);
  // Stripes three pixels wide and a slow vertical ramp: shrinking 115 pixels to 76 blends the
  // stripe edges, so a different filter or a small shift would change the pixels.
  for (int y = 0; y < 115; ++y)
    for (int x = 0; x < 115; ++x) img->at(x, y) = eng::Image::Pack({(x / 3) % 2 ? 1.0f : 0.0f, y / 115.0f, 0.3f, 1});
  DrawItem q;
  q.kind = DrawItem::Quad;
  q.dest = {62, 192, 76, 76};
  q.image = img;
  DrawList list;
  list.items.push_back(q);
  auto pixels = [&] { return Pixels(62, 192, 138, 268); };
  draw->Draw(list);
  const auto first = pixels();
  draw->Draw(list);
  EXPECT_EQ(pixels(), first);
}

// Texts rendered before the renderer exists (as the game's first frame is)
// draw exactly as texts rendered at their first Draw; what was prepared for
// another density, or is too large for the device once it is known, is
// made again, and nothing prepared outlives the first Draw.
TEST_F(RendererTest, TextsPreparedBeforeTheRendererDrawAsTheyWouldHave) {
  auto whole = [this] { return Pixels(0, 0, 540, 960); };
  const std::string longText = "主公，此局胜负已分，何不重整旗鼓再战一回？臣以为卒子过河便是车。";
  DrawItem wrapped = Text(longText, {50, 100, 200, 800}, 0, 0, 24);
  wrapped.wrap = true;
  DrawItem shadowed = Text("卒", {0, 0, 540, 200}, 1, 1, 80);
  shadowed.shadow = true;
  // Fully transparent text, which has to be skipped when texts are prepared.
  DrawItem hidden = Text("炮", {0, 300, 540, 100}, 1, 1);
  hidden.color.a = 0;
  struct Case {
    const char* name;
    DrawItem text;
    float prepareScale, drawScale;
    int maxTexH;  // at the Draw; 0: no limit
    size_t prepared;
  };
  // The last number is how many textures are expected to be prepared: a shadow is made apart from
  // its text and counts as a second one, and transparent text counts as none. Where the two scales
  // differ, or a height limit is set, the prepared text cannot be used and must be made again.
  const Case cases[] = {
      {"one line", Text("象棋为子 · 孔明棋为局", {0, 0, 540, 100}, 1, 1), 1, 1, 0, 1},
      {"wrapped", wrapped, 1, 1, 0, 1},
      {"with its shadow", shadowed, 1, 1, 0, 2},
      {"not shown", hidden, 1, 1, 0, 0},
      {"another density at the Draw", wrapped, 1, 2, 0, 1},
      {"too tall for the device", wrapped, 2, 2, 200, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    list.items.push_back(c.text);
    // What the Draw makes of it with nothing prepared.
    auto fresh = std::make_unique<eng::sdl::DrawListRenderer>(renderer, fonts);
    fresh->SetOutputScale(c.drawScale);
    fresh->SetMaxTextureSize(4096, c.maxTexH);
    fresh->Draw(list);
    const auto expected = whole();
    const int expectedTallest = fresh->tallestTextTexture();
    if (c.maxTexH) {
      // The case must be one that falls back.
      ASSERT_LE(expectedTallest, c.maxTexH);
      // Without the limit the same text has to exceed it; otherwise this case would pass without
      // ever reaching the fallback.
      eng::sdl::DrawListRenderer unlimited(renderer, fonts);
      unlimited.SetOutputScale(c.drawScale);
      unlimited.Draw(list);
      ASSERT_GT(unlimited.tallestTextTexture(), c.maxTexH);
    }
    fresh.reset();

    // Texts are prepared with no SDL renderer at all. The renderer, the real density and the
    // texture limit arrive only afterwards, in the order a starting game learns them.
    auto early = std::make_unique<eng::sdl::DrawListRenderer>(nullptr, fonts);
    early->SetFit(eng::sdl::FitScreen(540, 960, 540, 960));
    early->SetOutputScale(c.prepareScale);
    early->PrepareTexts(list);
    EXPECT_EQ(early->preparedTexts(), c.prepared);
    early->SetRenderer(renderer);
    early->SetOutputScale(c.drawScale);
    early->SetMaxTextureSize(4096, c.maxTexH);
    // The surface still holds the expected picture. Painting it magenta first means that a Draw
    // which did nothing cannot pass.
    SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
    SDL_RenderClear(renderer);
    early->Draw(list);
    // Compared inside EXPECT_TRUE so that a failure does not print 540 * 960 = 518400 numbers
    // twice.
    EXPECT_TRUE(whole() == expected) << "differs from the text made at the Draw";
    EXPECT_EQ(early->tallestTextTexture(), expectedTallest);
    EXPECT_EQ(early->preparedTexts(), 0u);
  }
}

// A second renderer drawing the first frame (the browser's, in software)
// from the texts another prepared: it draws them as it would have made
// them, scaled to its density when that differs, and leaves them all to
// their owner, whose own first Draw is then as if nobody had borrowed.
TEST_F(RendererTest, BorrowedPreparedTextsStayWithTheirOwner) {
  auto whole = [this] { return Pixels(0, 0, 540, 960); };
  DrawItem wrapped = Text("主公，此局胜负已分，何不重整旗鼓再战一回？", {50, 100, 200, 800}, 0, 0, 24);
  wrapped.wrap = true;
  DrawItem shadowed = Text("卒", {0, 0, 540, 200}, 1, 1, 80);
  shadowed.shadow = true;
  struct Case {
    const char* name;
    DrawItem text;
    float ownerScale, borrowerScale;
  };
  const Case cases[] = {
      {"one line, same density", Text("象棋为子", {0, 0, 540, 100}, 1, 1), 1, 1},
      {"wrapped, same density", wrapped, 1, 1},
      {"with its shadow, same density", shadowed, 1, 1},
      {"one line, half the density", Text("象棋为子", {0, 0, 540, 100}, 1, 1), 2, 1},
      {"with its shadow, half the density", shadowed, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    list.items.push_back(c.text);
    auto drawnFresh = [&](float scale) {
      eng::sdl::DrawListRenderer fresh(renderer, fonts);
      fresh.SetOutputScale(scale);
      fresh.Draw(list);
      return whole();
    };
    const auto expectedBorrower = drawnFresh(c.borrowerScale);
    // Read before the next call, which draws the owner's version over the same surface.
    const SDL_Rect expectedInk = Ink({0, 0, 540, 960});
    const auto expectedOwner = drawnFresh(c.ownerScale);

    eng::sdl::DrawListRenderer owner(nullptr, fonts);
    owner.SetOutputScale(c.ownerScale);
    owner.PrepareTexts(list);
    const size_t prepared = owner.preparedTexts();
    ASSERT_GT(prepared, 0u);
    {
      // Lives only in this block, so the borrower is gone before its owner draws and must not take
      // the owner's texts with it.
      eng::sdl::DrawListRenderer borrower(renderer, fonts);
      borrower.SetOutputScale(c.borrowerScale);
      borrower.BorrowPreparedTexts(owner);
      SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
      SDL_RenderClear(renderer);
      borrower.Draw(list);
      if (c.ownerScale == c.borrowerScale) {
        EXPECT_TRUE(whole() == expectedBorrower) << "differs from the text made at the Draw";
      } else {
        // Scaled down from the owner's density: where the text made at
        // this density is, to a pixel.
        const SDL_Rect ink = Ink({0, 0, 540, 960});
        EXPECT_GT(ink.w, 0);
        EXPECT_NEAR(ink.x, expectedInk.x, 1);
        EXPECT_NEAR(ink.y, expectedInk.y, 1);
        EXPECT_NEAR(ink.x + ink.w, expectedInk.x + expectedInk.w, 1);
        EXPECT_NEAR(ink.y + ink.h, expectedInk.y + expectedInk.h, 1);
      }
    }
    EXPECT_EQ(owner.preparedTexts(), prepared) << "the borrower took texts";
    // The owner gets its renderer only now, so the texts it prepared must have survived both the
    // borrowing and the borrower's end.
    owner.SetRenderer(renderer);
    SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
    SDL_RenderClear(renderer);
    owner.Draw(list);
    EXPECT_TRUE(whole() == expectedOwner) << "the owner's first Draw differs";
    EXPECT_EQ(owner.preparedTexts(), 0u);
  }
}

TEST_F(RendererTest, TextCacheIsBounded) {
  DrawList list;
  for (int i = 0; i < 800; ++i) {
    list.items.clear();
    // Every round has a new string and so needs a new text texture. Of the 800 at most 600 may
    // stay, while the lower bound shows that texts are cached at all.
    list.items.push_back(Text("积分：" + std::to_string(i), {0, 0, 200, 50}, 1, 1, 20));
    draw->Draw(list);
  }
  EXPECT_LE(draw->textCacheSize(), 600u);
  EXPECT_GT(draw->textCacheSize(), 100u);
}

}  // namespace
}  // namespace zorvat::testing

namespace zorvat::testing {
namespace {

TEST_F(RendererTest, TextTooTallForTheDeviceFallsBackToLogicalSize) {
  const std::string text = "主公，此局胜负已分，何不重整旗鼓再战一回？臣以为卒子过河便是车。";
  DrawItem t = Text(text, {50, 100, 200, 800}, 0, 0, 24);
  t.wrap = true;
  DrawList list;
  list.items.push_back(t);
  draw->Draw(list);
  SDL_Rect normal = Ink({0, 0, 540, 960});
  // The text must be tall enough for the limit below to separate the densities: with a height of
  // 121 the limit is 161, which the plain text fits and the doubled one, about 242, does not.
  ASSERT_GT(draw->tallestTextTexture(), 120);
  const int logicalHeight = draw->tallestTextTexture();

  // At double density the block is twice as tall: too tall for this device.
  draw->SetOutputScale(2);
  draw->SetMaxTextureSize(4096, logicalHeight + 40);
  draw->Draw(list);
  SDL_Rect fallback = Ink({0, 0, 540, 960});
  EXPECT_NEAR(fallback.y, normal.y, 2);
  EXPECT_NEAR(fallback.h, normal.h, 3) << "same layout, just less sharp";
  EXPECT_NEAR(fallback.w, normal.w, 3);
  EXPECT_EQ(draw->tallestTextTexture(), logicalHeight);

  // Zero lifts the limit. At density 3 the text is about three times as tall, so more than twice
  // the logical height rules out the fallback.
  draw->SetMaxTextureSize(0, 0);
  draw->SetOutputScale(3);
  draw->Draw(list);
  EXPECT_GT(draw->tallestTextTexture(), 2 * logicalHeight) << "no limit: full density";
}

}  // namespace
}  // namespace zorvat::testing
