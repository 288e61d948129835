#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <memory>

#include "contract/screen.h"
#include "engine/backend/headless/headless.h"
#include "engine/backend/sdl/fonts.h"
#include "engine/backend/sdl/renderer.h"
#include "engine/draw_list.h"
#include "engine/random.h"
#include "game/board/game_controller.h"
#include "game/board/qizi.h"
#include "scenes/scenes.h"
#include "app/game_window.h"

namespace {

const eng::Vec2 kScreen{float(zorvat::screen::kWidth), float(zorvat::screen::kHeight)};


// Hole (x, y) stands at world (x - 3, y - 3).
eng::Vec3 Hole(int x, int y) { return {float(x - 3), float(y - 3), 0}; }

std::unique_ptr<eng::testing::HeadlessApp> NormalMode() {
  auto app = std::make_unique<eng::testing::HeadlessApp>(kScreen);
  zorvat::scenes::RegisterAll(app->engine());
  if (!app->Load("NormalModeScene")) return nullptr;
  return app;
}

// Press a soldier, let it list its landing holes, drag it over its
// neighbour and release: the capture, its scoring and the stored best score.
void BM_CaptureCycle(benchmark::State& state) {
  auto app = NormalMode();
  if (!app || !zorvat::GameController::Get()) {
    state.SkipWithError("no NormalModeScene");
    return;
  }
  for (auto _ : state) {
    app->PressWorld(Hole(3, 1));
    app->MoveWorld(Hole(3, 2));
    app->ReleaseWorld(Hole(3, 3));
    state.PauseTiming();
    auto* gc = zorvat::GameController::Get();
    if (gc->score != 1 || !gc->At(3, 3) || gc->At(3, 2)) {
      state.SkipWithError("the capture did not happen");
      break;
    }
    gc->ResetCore();
    app->Step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CaptureCycle)->Unit(benchmark::kMicrosecond);

// What the window shows of a full board, drawn by SDL's software renderer
// into an off-screen 540 x 960 surface.
class SoftwareScreen {
 public:
  bool Open() {
    if (TTF_Init() != 0) return false;
    fonts_ = std::make_shared<eng::sdl::FontLibrary>();
    std::string error;
    if (!fonts_->Init("", "", zorvat::app::GameFonts(), error)) return false;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) return false;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) return false;
    draw_ = std::make_unique<eng::sdl::DrawListRenderer>(renderer_, fonts_);
    return true;
  }
  ~SoftwareScreen() {
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    fonts_.reset();
    TTF_Quit();
  }
  eng::sdl::DrawListRenderer& draw() { return *draw_; }
  eng::sdl::FontLibrary& fonts() { return *fonts_; }
  std::shared_ptr<eng::sdl::FontLibrary> sharedFonts() { return fonts_; }

 private:
  std::shared_ptr<eng::sdl::FontLibrary> fonts_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<eng::sdl::DrawListRenderer> draw_;
};

// The normal mode drawn on `screen`; null (and the benchmark skipped) when
// either is missing.
std::unique_ptr<eng::testing::HeadlessApp> NormalModeOn(SoftwareScreen& screen, benchmark::State& state) {
  if (!screen.Open()) {
    state.SkipWithError("no software renderer or fonts");
    return nullptr;
  }
  auto app = NormalMode();
  if (!app) state.SkipWithError("no NormalModeScene");
  return app;
}

// The whole picture repainted, as after an exposure or a resize.
void BM_FullBoardFrame(benchmark::State& state) {
  SoftwareScreen screen;
  auto app = NormalModeOn(screen, state);
  if (!app) return;
  app->engine().SetTextMetrics(std::make_unique<eng::sdl::FontTextMetrics>(screen.sharedFonts()));
  eng::DrawList list;
  size_t items = 0;
  for (auto _ : state) {
    app->engine().Frame(1.0f / 60);
    eng::BuildDrawList(app->engine(), list);
    screen.draw().ForgetLast();
    screen.draw().Draw(list);
    items = list.items.size();
  }
  state.counters["items"] = double(items);
}
BENCHMARK(BM_FullBoardFrame)->Unit(benchmark::kMicrosecond);

// One drawn frame while a soldier is dragged in a small circle over the
// full board: the piece, its trail, its markers and its information panel
// move, the rest of the picture stays.
void BM_DragFrame(benchmark::State& state) {
  SoftwareScreen screen;
  auto app = NormalModeOn(screen, state);
  if (!app) return;
  app->engine().SetTextMetrics(std::make_unique<eng::sdl::FontTextMetrics>(screen.sharedFonts()));
  app->PressWorld(Hole(3, 1));
  eng::DrawList list;
  float t = 0;
  for (auto _ : state) {
    t += 0.05f;
    app->engine().PointerMove(app->engine().camera().WorldToScreen({std::sin(t) * 0.4f, -2 + std::cos(t) * 0.4f, 0}));
    app->engine().Frame(1.0f / 60);
    eng::BuildDrawList(app->engine(), list);
    screen.draw().Draw(list);
  }
  state.counters["items"] = double(list.items.size());
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMicrosecond);

// As BM_DragFrame, with a promoted piece of the chess mode, whose ribbon
// follows it and is repainted where it changed.
void BM_TrailDragFrame(benchmark::State& state) {
  SoftwareScreen screen;
  if (!screen.Open()) {
    state.SkipWithError("no software renderer or fonts");
    return;
  }
  eng::SeedRandom(7);
  auto app = std::make_unique<eng::testing::HeadlessApp>(kScreen);
  zorvat::scenes::RegisterAll(app->engine());
  auto* gc = app->Load("ChessModeScene") ? zorvat::GameController::Get() : nullptr;
  eng::Vec3 start{0, 0, -1};
  for (int x = 0; gc && x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (zorvat::Qizi* q = gc->At(x, y); q && q->type != 0) start = Hole(x, y);
  if (start.z != 0) {
    state.SkipWithError("no promoted piece in ChessModeScene");
    return;
  }
  app->engine().SetTextMetrics(std::make_unique<eng::sdl::FontTextMetrics>(screen.sharedFonts()));
  app->PressWorld(start);
  eng::DrawList list;
  float t = 0;
  size_t ribbons = 0, frames = 0;
  for (auto _ : state) {
    t += 0.05f;
    app->engine().PointerMove(
        app->engine().camera().WorldToScreen({start.x + std::sin(t) * 0.4f, start.y + std::cos(t) * 0.4f, 0}));
    app->engine().Frame(1.0f / 60);
    eng::BuildDrawList(app->engine(), list);
    screen.draw().Draw(list);
    ++frames;
    for (const eng::DrawItem& d : list.items) ribbons += d.kind == eng::DrawItem::Ribbon;
  }
  state.counters["items"] = double(list.items.size());
  state.counters["ribbons per frame"] = frames ? double(ribbons) / double(frames) : 0;
}
BENCHMARK(BM_TrailDragFrame)->Unit(benchmark::kMicrosecond);

// The game's own work in a frame while a soldier is dragged over a full
// board (the costliest steady case: pointer, update, trail, draw list),
// without the pixels, which a phone's GPU rasterises.
void BM_DragFrameWithoutRaster(benchmark::State& state) {
  auto app = NormalMode();
  if (!app) {
    state.SkipWithError("no NormalModeScene");
    return;
  }
  app->PressWorld(Hole(3, 1));
  eng::DrawList list;
  float t = 0;
  for (auto _ : state) {
    t += 0.05f;
    app->engine().PointerMove(app->engine().camera().WorldToScreen({std::sin(t) * 0.4f, -2 + std::cos(t) * 0.4f, 0}));
    app->engine().Frame(1.0f / 60);
    eng::BuildDrawList(app->engine(), list);
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["items"] = double(list.items.size());
}
BENCHMARK(BM_DragFrameWithoutRaster)->Unit(benchmark::kMicrosecond);

// An idle wake-up of the loop: a frame and the check that the picture
// did not change, without drawing.
void BM_IdleWakeUp(benchmark::State& state) {
  SoftwareScreen screen;
  auto app = NormalModeOn(screen, state);
  if (!app) return;
  eng::DrawList list;
  app->Step(10);
  eng::BuildDrawList(app->engine(), list);
  screen.draw().Draw(list);
  for (auto _ : state) {
    app->engine().Frame(1.0f / 60);
    eng::BuildDrawList(app->engine(), list);
    if (!screen.draw().SameAsLast(list)) screen.draw().Draw(list);
  }
}
BENCHMARK(BM_IdleWakeUp)->Unit(benchmark::kMicrosecond);

}  // namespace
