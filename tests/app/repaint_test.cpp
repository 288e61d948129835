/*
 * Checks that repainting only the changed parts of a frame gives the same pixels as repainting all
 * of it. Every list goes to two software screens: the kept one compares it with its last list and
 * repaints the difference, the other is made to forget and paints everything. Hand-made lists
 * exercise each kind of change, then real scenes are played through with a dragged piece. Besides
 * equal pixels the tests check how much was repainted, since a renderer that painted everything
 * each time would match too.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "engine/backend/sdl/renderer.h"
#include "engine/draw_list.h"
#include "engine/random.h"
#include "game/board/qizi.h"
#include "scenes/scenes.h"
#include "sdl_fixture.h"

namespace zorvat::testing {
namespace {
using eng::Color;
using eng::DrawItem;
using eng::DrawList;
using eng::Rect;

// Two software screens side by side: one keeps its picture and repaints
// what changed, the other repaints everything each frame. They must match.
class RepaintTest : public FontTest {
 protected:
  // Each member is built on the one above it, so TearDown releases them from the bottom up.
  struct Screen {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<eng::sdl::DrawListRenderer> draw;
  };
  void SetUp() override {
    for (Screen* s : {&kept, &whole}) {
      s->surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
      ASSERT_NE(s->surface, nullptr);
      s->renderer = SDL_CreateSoftwareRenderer(s->surface);
      ASSERT_NE(s->renderer, nullptr);
      s->draw = std::make_unique<eng::sdl::DrawListRenderer>(s->renderer, fonts);
    }
  }
  void TearDown() override {
    for (Screen* s : {&kept, &whole}) {
      s->draw.reset();
      SDL_DestroyRenderer(s->renderer);
      SDL_FreeSurface(s->surface);
    }
  }
  void DrawBoth(const DrawList& list) {
    kept.draw->Draw(list);
    // Forgetting the last list leaves nothing to compare with, so this screen paints in full. The
    // kept screen must never be treated so here, or both would take the same path.
    whole.draw->ForgetLast();
    whole.draw->Draw(list);
  }
  // Pixels where the two screens differ.
  int Differing() const {
    int n = 0;
    for (int y = 0; y < 960; ++y) {
      // The pitch is in bytes and the pointer steps over four-byte pixels, hence the division by
      // 4. Whole pixels are compared, alpha included.
      auto* a = static_cast<const uint32_t*>(kept.surface->pixels) + y * kept.surface->pitch / 4;
      auto* b = static_cast<const uint32_t*>(whole.surface->pixels) + y * whole.surface->pitch / 4;
      for (int x = 0; x < 540; ++x) n += a[x] != b[x];
    }
    return n;
  }
  float Repainted() const {
    float a = 0;
    // Adds up the areas of the repainted rectangles; where two of them overlap the shared part
    // counts twice, so the sum is never too small.
    for (const Rect& r : kept.draw->lastRepaint()) a += r.w * r.h;
    return a;
  }
  bool RepaintTouches(Rect r) const {
    for (const Rect& p : kept.draw->lastRepaint())
      if (p.x < r.x + r.w && r.x < p.x + p.w && p.y < r.y + r.h && r.y < p.y + p.h) return true;
    return false;
  }
  static DrawItem Quad(Rect r, Color c, eng::ImagePtr img = nullptr) {
    DrawItem d;
    d.kind = DrawItem::Quad;
    d.dest = r;
    d.color = c;
    d.image = std::move(img);
    return d;
  }
  Screen kept, whole;
};

std::shared_ptr<eng::Image> Gradient(int w, int h, bool holes) {
  auto img = std::make_shared<eng::Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // With holes, a third of the 7 by 5 pixel cells are translucent. These blend with what lies
      // beneath, so painting twice over a stale background shows up as a difference.
      float a = holes && (x / 7 + y / 5) % 3 == 0 ? 0.4f : 1.0f;
      img->at(x, y) = eng::Image::Pack({float(x) / w, float(y) / h, float((x * y) % 17) / 17, a});
    }
  return img;
}

// Each step changes the picture a little, as a frame does; the kept screen
// repaints only near the change and matches a whole repaint after every
// step, so no earlier frame's pixels are left anywhere.
TEST_F(RepaintTest, RepaintsWhatChangedAndLeavesNothingStale) {
  auto backdrop = Gradient(540, 960, false);
  auto disc = Gradient(128, 128, true);  // drawn smaller: shrunk once it stays
  auto tile = Gradient(40, 40, true);
  DrawList list;
  // The steps below address items by index: 0 backdrop, 1 red block, 2 disc, 3 tile, 4 label, 5
  // clip, 6 green block, 7 pop, 8 ribbon.
  list.items = {Quad({0, 0, 540, 960}, {1, 1, 1, 1}, backdrop),
                Quad({40, 40, 120, 80}, {0.8f, 0.2f, 0.2f, 1}),
                Quad({100, 300, 64, 64}, {1, 1, 1, 1}, disc),
                Quad({300, 300, 60.5f, 60.5f}, {1, 1, 1, 0.7f}, tile)};
  DrawItem label;
  label.kind = DrawItem::Text;
  label.text = "积分：0";
  label.dest = {20, 800, 300, 60};
  label.fontSize = 36;
  label.align = 0;
  label.shadow = true;
  list.items.push_back(label);
  DrawItem clip;
  clip.kind = DrawItem::ClipPush;
  // The green block starts left of and above this clip, so only x 350 to 430, y 600 to 680 of it
  // shows.
  clip.dest = {350, 600, 150, 100};
  list.items.push_back(clip);
  list.items.push_back(Quad({330, 580, 100, 100}, {0.1f, 0.6f, 0.3f, 1}));
  DrawItem pop;
  pop.kind = DrawItem::ClipPop;
  list.items.push_back(pop);
  DrawItem ribbon;
  ribbon.kind = DrawItem::Ribbon;
  ribbon.points = {{200, 500}, {240, 520}, {280, 510}};
  ribbon.widths = {1, 6, 10};
  ribbon.colors = {{1, 0.8f, 0.2f, 0}, {1, 0.8f, 0.2f, 0.5f}, {1, 0.8f, 0.2f, 0.9f}};
  list.items.push_back(ribbon);

  DrawBoth(list);
  ASSERT_TRUE(kept.draw->lastDrawWasWhole()) << "the first picture is painted whole";
  ASSERT_EQ(Differing(), 0);

  const Rect farAway{40, 40, 120, 80};  // the red block, changed by no step before the last
  struct Step {
    const char* what;
    std::function<void(DrawList&)> change;
  };
  // The steps build on each other and their order matters. The marker goes in at index 4 and moves
  // the later items up by one, so the steps that use the label, clip and ribbon come before it.
  const Step steps[] = {
      {"a disc moves", [](DrawList& l) { l.items[2].dest.x += 37; }},
      {"the disc moves on, settled at its size", [](DrawList& l) { l.items[2].dest.y -= 23.5f; }},
      {"the disc grows for a frame", [](DrawList& l) { l.items[2].dest.w = l.items[2].dest.h = 70; }},
      {"a tile fades", [](DrawList& l) { l.items[3].color.a = 0.3f; }},
      {"the label changes its text", [](DrawList& l) { l.items[4].text = "积分：12"; }},
      {"the clip widens", [](DrawList& l) { l.items[5].dest.w = 180; }},
      {"the ribbon grows a point", [](DrawList& l) {
         auto& r = l.items[8];
         // Points, widths and colours run in parallel, so a new point needs an entry in all three.
         r.points.push_back({320, 470});
         r.widths.push_back(12);
         r.colors.push_back({1, 0.8f, 0.2f, 1});
       }},
      {"the ribbon moves on", [](DrawList& l) {
         for (auto& p : l.items[8].points) p = {p.x + 30, p.y - 40};
       }},
      {"a marker appears over the tile", [](DrawList& l) {
         l.items.insert(l.items.begin() + 4, Quad({310, 310, 30, 30}, {0.2f, 0.9f, 0.6f, 0.8f}));
       }},
      {"disc and tile change places in the order", [](DrawList& l) {
         // The disc is now at x 137 to 207, y 276.5 to 346.5. Moving the tile to x 150 to 210, y
         // 290 to 350 makes them overlap, so the swapped order is visible.
         l.items[3].dest = {150, 290, 60, 60};
         std::swap(l.items[2], l.items[3]);
       }},
      {"the marker goes", [](DrawList& l) { l.items.erase(l.items.begin() + 4); }},
      {"nothing changes", [](DrawList&) {}},
  };
  for (const Step& s : steps) {
    s.change(list);
    DrawBoth(list);
    EXPECT_EQ(Differing(), 0) << s.what;
    EXPECT_FALSE(kept.draw->lastDrawWasWhole()) << s.what;
    // A quarter of the screen, 129600 pixels, is the most any of these small changes may cost.
    EXPECT_LT(Repainted(), 540.0f * 960.0f / 4) << s.what;
    EXPECT_FALSE(RepaintTouches(farAway)) << s.what;
  }
  // Refers to the last step, the one that changes nothing.
  EXPECT_EQ(Repainted(), 0.0f) << "an unchanged list repaints nothing";

  // New pixels in the same picture: only where it is drawn.
  for (int i = 0; i < 40 * 40; ++i) tile->pixels[size_t(i)] ^= 0x00ffffff;
  tile->version++;
  DrawBoth(list);
  EXPECT_EQ(Differing(), 0);
  EXPECT_FALSE(RepaintTouches(farAway));

  // The block that had to stay untouched changes at last. RepaintTouches must now say so, which
  // shows that its earlier answers were not false for want of working.
  list.items[1].color = {0.2f, 0.2f, 0.9f, 1};
  DrawBoth(list);
  EXPECT_EQ(Differing(), 0);
  EXPECT_TRUE(RepaintTouches(farAway));
}

// Whatever may have lost the kept picture makes the next frame whole.
TEST_F(RepaintTest, RepaintsWholeWhenThePictureMayBeGone) {
  DrawList list;
  list.items = {Quad({0, 0, 540, 960}, {0.3f, 0.2f, 0.1f, 1}), Quad({10, 10, 50, 50}, {1, 0, 0, 1})};
  kept.draw->Draw(list);
  list.items[1].dest.x = 20;
  kept.draw->Draw(list);
  EXPECT_FALSE(kept.draw->lastDrawWasWhole());

  // The causes run one after another on the same screen, and their settings stay: the new viewport
  // is tried at density 1.5.
  const std::pair<const char*, std::function<void()>> causes[] = {
      {"forgotten", [&] { kept.draw->ForgetLast(); }},
      {"new density", [&] { kept.draw->SetOutputScale(1.5f); }},
      {"new viewport", [&] { kept.draw->SetFit(eng::sdl::FitScreen(540, 900, 540, 960)); }},
  };
  for (const auto& [what, cause] : causes) {
    cause();
    // The block moves a little each time, so without the cause this frame would have been a
    // partial repaint.
    list.items[1].dest.x += 5;
    kept.draw->Draw(list);
    EXPECT_TRUE(kept.draw->lastDrawWasWhole()) << what;
    list.items[1].dest.x += 5;
    kept.draw->Draw(list);
    EXPECT_FALSE(kept.draw->lastDrawWasWhole()) << what << ": the frame after is partial again";
  }
  // Most of the screen changed: repainted whole.
  list.items[0].color = {0.1f, 0.1f, 0.1f, 1};
  // The backdrop covers the whole screen, so its new colour leaves nothing worth keeping.
  kept.draw->Draw(list);
  EXPECT_TRUE(kept.draw->lastDrawWasWhole());
}

// A promoted piece of the chess mode, as a hole's world position.
eng::Vec3 PromotedPiece(eng::GameObject& obj) {
  // A type other than 0 marks a promoted piece. Hole (3, 1) would give the world position (0, -2),
  // and z = 0 says that a piece was found.
  if (auto* q = obj.GetComponent<Qizi>(); q && q->type != 0) return {float(q->indexX - 3), float(q->indexY - 3), 0};
  // Searches depth first and returns the first match; z = -1 means that neither this object nor
  // anything below it is a promoted piece.
  for (auto& child : obj.children())
    if (eng::Vec3 at = PromotedPiece(*child); at.z == 0) return at;
  return {0, 0, -1};
}

// The real board: a piece picked up, dragged about and dropped, the
// capture's effects and the board settling afterwards; every frame matches
// a whole repaint. The soldier draws no trail; a promoted piece of the chess
// mode draws its ribbon behind it, which is repainted where it changed.
TEST_F(RepaintTest, DraggedPieceOnTheRealBoardLeavesNoTrace) {
  const struct {
    const char* scene;
    bool promoted;  // else the soldier at hole (3, 1)
  } cases[] = {{"NormalModeScene", false}, {"ChessModeScene", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    // A fixed seed makes each run play out the same, so a failing frame can be found again.
    eng::SeedRandom(7);
    zorvat::testing::GameHeadless app;
    scenes::RegisterAll(app.engine());
    ASSERT_TRUE(app.Load(c.scene));
    app.engine().SetTextMetrics(std::make_unique<eng::sdl::FontTextMetrics>(fonts));
    DrawList list;
    int partial = 0, differing = 0, ribbonFrames = 0, partialRibbonFrames = 0;
    // One game frame: advance by a sixtieth of a second, rebuild the list, draw it on both
    // screens, then add to the counts.
    auto frame = [&] {
      app.engine().Frame(1.0f / 60);
      eng::BuildDrawList(app.engine(), list);
      DrawBoth(list);
      const bool ribbon = std::any_of(list.items.begin(), list.items.end(),
                                      [](const DrawItem& d) { return d.kind == DrawItem::Ribbon; });
      partial += !kept.draw->lastDrawWasWhole();
      ribbonFrames += ribbon;
      partialRibbonFrames += ribbon && !kept.draw->lastDrawWasWhole();
      differing += Differing();
    };
    frame();
    // Hole (x, y) stands at world (x - 3, y - 3).
    const eng::Vec3 start = c.promoted ? PromotedPiece(*app.engine().sceneRoot()) : eng::Vec3{0, -2, 0};
    ASSERT_EQ(start.z, 0) << "no promoted piece on the board";
    app.PressWorld(start);
    for (int i = 0; i < 90; ++i) {
      // The pointer swings 1.2 to either side and up to 1.2 downwards. At i = 0 the offsets are 0
      // and 0.6 - 0.6 = 0, so the drag begins exactly on the piece.
      float t = float(i) * 0.12f;
      app.engine().PointerMove(
          app.engine().camera().WorldToScreen({start.x + std::sin(t) * 1.2f, start.y + 0.6f * std::cos(t) - 0.6f, 0}));
      frame();
    }
    app.MoveWorld({0, -1, 0});
    frame();
    app.ReleaseWorld({0, 0, 0});
    // Two seconds of frames, in which the drop and its effects play out.
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(differing, 0);
    // There are 1 + 90 + 1 + 120 = 212 frames, so well over half must have been partial.
    EXPECT_GT(partial, 150) << "the drag repaints only around the piece";
    if (c.promoted) {
      EXPECT_GT(ribbonFrames, 60);
      // Whole repaints may make up only about a tenth of the ribbon frames: of 100, at least 91
      // must be partial.
      EXPECT_GT(partialRibbonFrames, ribbonFrames * 9 / 10) << "a moving ribbon repaints only around itself";
    } else {
      EXPECT_EQ(ribbonFrames, 0);
    }
  }
}

}  // namespace
}  // namespace zorvat::testing
