#include "engine/backend/sdl/sdl_app.h"

#include <string>

#include <SDL.h>
#include <SDL_ttf.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/threading.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "engine/backend/sdl/fonts.h"
#include "engine/backend/sdl/mixer_audio.h"
#include "engine/backend/sdl/renderer.h"
#include "engine/log.h"

namespace eng::sdl {
namespace {

#ifdef __EMSCRIPTEN__
// The page's clipboard answers later: zorvat_clipboard_written(id, ok)
// brings the answer back.
EM_JS(int, zorvat_clipboard_write, (const char* text, int id), {
  if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
  var written = function (ok) { Module.ccall('zorvat_clipboard_written', null, ['number', 'number'], [id, ok]); };
  navigator.clipboard.writeText(UTF8ToString(text)).then(function () { written(1); }, function (e) {
    console.error('clipboard: ' + e);
    written(0);
  });
  return 1;
});

// Writes waiting for the page's answer, by id.
std::map<int, std::function<void(bool)>>& PendingWrites() {
  static std::map<int, std::function<void(bool)>> pending;
  return pending;
}
// Reading the page's clipboard needs a permission a frame loop cannot wait
// for; the page asks for the text instead.
EM_JS(char*, zorvat_clipboard_ask, (const char* question), {
  var t = window.prompt(UTF8ToString(question), "");
  if (t === null) return 0;
  var n = lengthBytesUTF8(t) + 1;
  var p = _malloc(n);
  if (p) stringToUTF8(t, p, n);
  return p;
});

// The first frame's pixels (RGBA rows, w * 4 bytes each) onto the overlay
// canvas laid over the game's; 0 when the page has none.
EM_JS(int, zorvat_overlay_show, (const void* pixels, int w, int h), {
  var c = document.getElementById('first');
  if (!c || !c.getContext) return 0;
  c.width = w;
  c.height = h;
  // The page made it as it started (tools/web/index.html).
  var g = c.getContext('2d', { alpha: false, willReadFrequently: true });
  if (!g) return 0;
  var img = g.createImageData(w, h);
  img.data.set(HEAPU8.subarray(pixels, pixels + w * h * 4));
  g.putImageData(img, 0, 0);
  c.style.display = 'block';
  return 1;
});
// Takes the overlay away and frees its pixels.
EM_JS(void, zorvat_overlay_hide, (), {
  var c = document.getElementById('first');
  if (!c) return;
  c.style.display = 'none';
  c.width = 0;
  c.height = 0;
});

class PageClipboard : public Clipboard {
 public:
  void Write(const std::string& text, std::function<void(bool)> done) override {
    static int lastId = 0;
    const int id = ++lastId;
    PendingWrites()[id] = std::move(done);
    if (zorvat_clipboard_write(text.c_str(), id)) return;
    auto f = std::move(PendingWrites()[id]);
    PendingWrites().erase(id);
    if (f) f(false);
  }
  void Read(const std::string& ask, std::function<void(std::optional<std::string>)> done) override {
    char* t = zorvat_clipboard_ask(ask.c_str());
    std::optional<std::string> text;
    if (t) text = std::string(t);
    free(t);
    done(std::move(text));
  }
};
#else
class SdlClipboard : public Clipboard {
 public:
  void Write(const std::string& text, std::function<void(bool)> done) override {
    const bool ok = SDL_SetClipboardText(text.c_str()) == 0;
    if (!ok) log::Error(std::string("clipboard not written: ") + SDL_GetError());
    if (done) done(ok);
  }
  void Read(const std::string&, std::function<void(std::optional<std::string>)> done) override {
    char* t = SDL_GetClipboardText();  // "" when empty or unreadable, never null in practice
    std::optional<std::string> text;
    if (t && *t)
      text = std::string(t);
    else if (SDL_HasClipboardText() == SDL_FALSE)
      text = std::string();
    else
      log::Error(std::string("clipboard not read: ") + SDL_GetError());
    if (t) SDL_free(t);
    done(std::move(text));
  }
};
#endif

constexpr double kFrameSeconds = 1.0 / 60.0;

// Without a GPU device node, "accelerated" would be a software GL
// rasteriser that costs a tenth of a second to start; SDL's own software
// renderer draws the same picture and starts at once.
bool HasGpu() {
#if defined(__linux__) && !defined(__ANDROID__)
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
#else
  return true;
#endif
}

double Seconds(Uint64 from, Uint64 to) {
  return double(to - from) / double(SDL_GetPerformanceFrequency());
}

// Held arrows repeat, so the cursor runs on; the other keys act once a press.
void DeliverKey(Engine& engine, const SDL_KeyboardEvent& k) {
  using Key = Engine::Key;
  switch (k.keysym.sym) {
    case SDLK_LEFT: engine.PressKey({Key::kLeft}); return;
    case SDLK_RIGHT: engine.PressKey({Key::kRight}); return;
    case SDLK_UP: engine.PressKey({Key::kUp}); return;
    case SDLK_DOWN: engine.PressKey({Key::kDown}); return;
    default: break;
  }
  if (k.repeat) return;
  const SDL_Keycode sym = k.keysym.sym;
  if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)
    engine.PressKey({Key::kEnter});
  else if (sym == SDLK_SPACE)
    engine.PressKey({Key::kSpace});
  else if (sym >= SDLK_a && sym <= SDLK_z)
    engine.PressKey({Key::kLetter, static_cast<char>('a' + (sym - SDLK_a))});
}

// The font library's start, on an SDL thread (SDL frees what it keeps per
// thread when such a thread ends); where no thread can be had, in Finish().
struct FontOpening {
  FontLibrary* fonts;
  const WindowOptions* o;
  std::string error;
  bool ok = false;
  SDL_Thread* thread = nullptr;

  void Run() { ok = fonts->Init(o->fontPath, o->serifFontPath, o->fonts, error, o->fontCacheFile); }
  void Start() {
#ifndef __EMSCRIPTEN__  // the browser's files belong to the page's own thread
    thread = SDL_CreateThread(
        [](void* self) {
          static_cast<FontOpening*>(self)->Run();
          return 0;
        },
        "zorvat-fonts", this);
#endif
  }
  bool Finish() {
    if (thread) SDL_WaitThread(thread, nullptr);
    else Run();
    return ok;
  }
};

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's answer to a clipboard write, in the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void zorvat_clipboard_written(int id, int ok) {
  auto it = PendingWrites().find(id);
  if (it == PendingWrites().end()) return;
  std::function<void(bool)> done = std::move(it->second);
  PendingWrites().erase(it);
  if (done && Engine::Exists()) Engine::Get().Post([done, ok] { done(ok != 0); });
}
#endif

SdlApp::SdlApp() {
#if defined(__linux__) && !defined(__ANDROID__)
  // Nothing here takes typed text, so X's compose table, which its input
  // method would parse on every start (10 ms), is of no use. A compose file
  // the user chose stays. Set here, before the program starts other threads:
  // the environment is not safe to change while another thread reads it.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
#endif
}

SdlApp::~SdlApp() {
  if (job_ && job_->thread.joinable()) job_->thread.join();
  draw_.reset();
  fonts_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (ttfInit_) TTF_Quit();
  if (sdlInit_) SDL_Quit();
}

bool SdlApp::Init(const WindowOptions& o, std::string& error) {
  return OpenWindow(o, error) && OpenRenderer(nullptr, error);
}

bool SdlApp::OpenWindow(const WindowOptions& o, std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (TTF_Init() != 0) {
    error = std::string("cannot start the font renderer: ") + TTF_GetError();
    return false;
  }
  ttfInit_ = true;
  fonts_ = std::make_shared<FontLibrary>();
  // Opening the faces takes about as long as SDL's video start, and neither
  // touches what the other does: the faces open on a thread meanwhile.
  FontOpening fonts{fonts_.get(), &o, {}};
  fonts.Start();
  // Only video: joysticks or sensors would make SDL poll instead of sleep.
  const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (!video) error = std::string("no display: set DISPLAY or run under Xvfb (") + SDL_GetError() + ")";
  const bool opened = fonts.Finish();
  if (!video) return false;
  sdlInit_ = true;
  // Without a display SDL falls back to drawing off-screen, which would run
  // the game where nobody can see it. Only an explicit choice may do that.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!asked || !*asked) &&
      (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
    error = "no display: set DISPLAY or run under Xvfb";
    return false;
  }
  if (!opened) {
    error = fonts.error;
    return false;
  }
  logicalWidth_ = o.logicalWidth > 0 ? o.logicalWidth : o.width;
  logicalHeight_ = o.logicalHeight > 0 ? o.logicalHeight : o.height;

#if defined(__EMSCRIPTEN__)
  // The 2D renderer draws no depth. In the browser the context's depth
  // buffer is one more allocation of the canvas's size on the GPU side,
  // made again at every resize.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                             o.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = std::string("no display: cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 135, 240);
  // Texts are laid out and rendered at the window's density before there
  // is a renderer (see OpenRenderer).
  draw_ = std::make_unique<DrawListRenderer>(nullptr, fonts_);
  UpdateOutputScale();
  openAudio_ = o.openAudio;
  return true;
}

bool SdlApp::OpenRenderer(Engine* first, std::string& error) {
  if (!window_ || renderer_) return renderer_ != nullptr;
  if (first) {
    // In the browser, making the renderer's context waits for the browser's
    // GPU side to start (100-500 ms on a first visit): the first frame's
    // texts are rendered before, not after that wait. A frame of no time
    // first: what the scene's components show once started is drawn too.
    first->Frame(0);
    ++frames_;
    BuildDrawList(*first, list_);
    draw_->PrepareTexts(list_);
#ifdef __EMSCRIPTEN__
    // A 2D canvas shows a picture ~150 ms before a WebGL context is made on
    // a first visit: the loop's first turn draws this frame in software,
    // its second makes the renderer (see Turn).
    start_ = Start::kSoftwareFrame;
    return true;
#endif
  }
  return CreateRenderer(error);
}

bool SdlApp::CreateRenderer(std::string& error) {
  // SDL_RENDER_DRIVER, when set, is the user's choice and SDL follows it.
  const bool software = !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !HasGpu();
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  else renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot create a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  log::Info(std::string("renderer: ") + (info.name ? info.name : "?"));
  // The picture keeps its aspect at any window size, fitted whole and
  // centred (UpdateOutputScale); the margins continue the backdrop.
  draw_->SetRenderer(renderer_);
  UpdateOutputScale();
  return true;
}

void SdlApp::Attach(Engine& engine) {
  engine.camera().screenSize = {float(logicalWidth_), float(logicalHeight_)};
  auto metrics = std::make_unique<FontTextMetrics>(fonts_);
  metrics_ = metrics.get();
  if (draw_) metrics_->SetOutputScale(draw_->outputScale());
  engine.SetTextMetrics(std::move(metrics));
  // A posted call ends the loop's wait for input; the event itself is ignored.
  engine.SetWakeHook([] {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
#ifdef __EMSCRIPTEN__
  engine.SetClipboard(std::make_unique<PageClipboard>());
#else
  engine.SetClipboard(std::make_unique<SdlClipboard>());
#endif
#ifdef __EMSCRIPTEN__
  engine.SetVibrateHook([](int ms) { EM_ASM({ if (navigator.vibrate) navigator.vibrate($0); }, ms); });
#endif
  if (!openAudio_) return;
  std::string error;
  if (auto dev = MixerAudioDevice::Open(engine, error))
    engine.SetAudioDevice(std::move(dev));
  else
    log::Error(error + "; playing without sound");
}

void SdlApp::UpdateOutputScale() {
  int ow = 0, oh = 0;
  if (renderer_) {
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return;
  } else {
    // Before the renderer: the window's pixels, which its output will be.
    SDL_GetWindowSizeInPixels(window_, &ow, &oh);
  }
  if (ow <= 0 || oh <= 0) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // Window coordinates (pointer events) to device pixels.
  pixelsPerPointX_ = ww > 0 ? float(ow) / ww : 1;
  pixelsPerPointY_ = wh > 0 ? float(oh) / wh : 1;
  const Insets keep{safe_.left * pixelsPerPointX_, safe_.top * pixelsPerPointY_, safe_.right * pixelsPerPointX_,
                    safe_.bottom * pixelsPerPointY_};
  const Fit fit = FitScreen(logicalWidth_, logicalHeight_, ow, oh, keep);
  if (!(fit == draw_->fit())) draw_->SetFit(fit);
  // Text is broken and measured at the size it is drawn.
  if (metrics_) metrics_->SetOutputScale(fit.scale);
  if (!fit.margins() || !surround) {
    wantW_ = wantH_ = 0;
    if (haveW_) draw_->SetSurround(nullptr, 0, 0);
    haveW_ = haveH_ = 0;
    return;
  }
  // Whole logical pixels each side, one more than the margin, so the
  // picture covers the output and its grid meets the screen's exactly.
  const float right = fit.ow - fit.vx - fit.vw, below = fit.oh - fit.vy - fit.vh;
  wantW_ = logicalWidth_ + 2 * (int(std::ceil(std::max(fit.vx, right) / fit.scale)) + 1);
  wantH_ = logicalHeight_ + 2 * (int(std::ceil(std::max(fit.vy, below) / fit.scale)) + 1);
  if (wantW_ != haveW_ || wantH_ != haveH_) StartSurround();
}

// The surround is drawn on a thread of its own (a large one takes longer
// than a frame): the first frame does not wait for it, and until it comes
// the margins show the last one, or the clear colour.
void SdlApp::StartSurround() {
  if (job_ || !wantW_) return;
  job_ = std::make_shared<SurroundJob>();
  job_->w = wantW_, job_->h = wantH_;
  job_->thread = std::thread([job = job_, make = surround] {
    if (job->claimed.exchange(true)) return;
    job->picture = make(job->w, job->h);
    job->done = true;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
}

void SdlApp::TakeSurround() {
  if (!job_ || !job_->done) return;
  std::shared_ptr<SurroundJob> job = std::move(job_);
  // Drawn by its thread, which ends now; drawn here, the thread may not
  // have begun (its browser worker still loading), and ends on its own.
  if (job->drawnHere) job->thread.detach();
  else job->thread.join();
  if (job->picture && job->w == wantW_ && job->h == wantH_) {
    draw_->SetSurround(job->picture, (job->picture->width - logicalWidth_) / 2,
                       (job->picture->height - logicalHeight_) / 2);
    haveW_ = wantW_, haveH_ = wantH_;
    redraw_ = true;
  }
  // The window changed meanwhile: the size it has now.
  if (wantW_ != haveW_ || wantH_ != haveH_) StartSurround();
}

void SdlApp::SetSafeArea(float left, float top, float right, float bottom) {
  const Insets safe{left, top, right, bottom};
  if (safe == safe_) return;
  safe_ = safe;
  if (!renderer_) return;
  UpdateOutputScale();
  redraw_ = true;
}

bool SdlApp::ToScreen(float px, float py, Vec2& out) const {
  const Fit& f = draw_->fit();
  out = {(px - f.vx) / f.scale, (py - f.vy) / f.scale};
  return out.x >= 0 && out.y >= 0 && out.x < logicalWidth_ && out.y < logicalHeight_;
}

bool SdlApp::WindowToScreen(int x, int y, Vec2& out) const {
  return ToScreen(x * pixelsPerPointX_, y * pixelsPerPointY_, out);
}

bool SdlApp::FingerToScreen(float x, float y, Vec2& out) const {
  const Fit& f = draw_->fit();
  return ToScreen(x * f.ow, y * f.oh, out);
}

void SdlApp::ResetRenderer() {
  // The device lost its textures; start the caches afresh.
  draw_ = std::make_unique<DrawListRenderer>(renderer_, fonts_);
  haveW_ = haveH_ = 0;
  UpdateOutputScale();
  redraw_ = true;
}

bool SdlApp::HandleEvent(Engine& engine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      return false;
    // Positions map through the screen's fit; a press in the margins is
    // no press (nothing there reacts), while a pointer already down follows
    // wherever it goes.
    case SDL_MOUSEBUTTONDOWN: {
      // Touches also arrive as synthetic mouse events; the finger path has them.
      // A finger already holding the pointer keeps it: the mouse waits.
      Vec2 p;
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_ &&
          !mouseDown_ && WindowToScreen(e.button.x, e.button.y, p)) {
        mouseDown_ = true;
        engine.PointerDown(p);
      }
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      Vec2 p;
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
        mouseDown_ = false;
        WindowToScreen(e.button.x, e.button.y, p);
        engine.PointerUp(p);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      Vec2 p;
      if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerDown_ &&
          (WindowToScreen(e.motion.x, e.motion.y, p) || mouseDown_))
        engine.PointerMove(p);
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        float dy = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        if (dy != 0) engine.Wheel(dy);
      }
      break;
    // SDL gives finger positions as 0..1 across the window (the renderer's
    // viewport is the whole output between frames).
    case SDL_FINGERDOWN: {
      Vec2 p;
      if (!fingerDown_ && !mouseDown_ && FingerToScreen(e.tfinger.x, e.tfinger.y, p)) {
        fingerDown_ = true;
        activeFinger_ = e.tfinger.fingerId;
        engine.PointerDown(p);
      }
      break;
    }
    case SDL_FINGERMOTION: {
      Vec2 p;
      if (fingerDown_ && e.tfinger.fingerId == activeFinger_) {
        FingerToScreen(e.tfinger.x, e.tfinger.y, p);
        engine.PointerMove(p);
      }
      break;
    }
    case SDL_FINGERUP: {
      Vec2 p;
      if (fingerDown_ && e.tfinger.fingerId == activeFinger_) {
        fingerDown_ = false;
        FingerToScreen(e.tfinger.x, e.tfinger.y, p);
        engine.PointerUp(p);
      }
      break;
    }
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
        if (!e.key.repeat) engine.PressBack();
      } else {
        DeliverKey(engine, e.key);
      }
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          UpdateOutputScale();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      ResetRenderer();
      break;
    default:
      break;
  }
  return true;
}

bool SdlApp::Present(Engine& engine, bool force) {
  // Cheap when nothing changed; catches a size SDL changed without an event.
  UpdateOutputScale();
  TakeSurround();
  force = force || redraw_;
  redraw_ = false;
  BuildDrawList(engine, list_);
  if (!force && draw_->SameAsLast(list_)) return false;
  // Forced: what the window showed may be gone, so repaint it all.
  if (force) draw_->ForgetLast();
  draw_->Draw(list_);
  SDL_RenderPresent(renderer_);
#ifdef __EMSCRIPTEN__
  // In the same task as the renderer's first picture: the page shows one
  // or the other, never the empty canvas between.
  if (overlay_) {
    zorvat_overlay_hide();
    overlay_ = false;
  }
#endif
  ++presented_;
  FirstFrameShown();
  return true;
}

void SdlApp::FirstFrameShown() {
  if (firstShown_) return;
  firstShown_ = true;
  if (onFirstFrame) onFirstFrame();
}

#ifdef __EMSCRIPTEN__
// At most the art's own density (one pixel per logical pixel): the
// pictures are then copied, not stretched, and a phone's three pixels per
// point would cost nine times the time for a picture shown a few tenths of
// a second; the page stretches it to the canvas's size.
Fit SdlApp::SoftwareFit() const {
  const Fit& full = draw_->fit();
  const float k = std::max(1.0f, full.scale);
  const Insets keep{safe_.left * pixelsPerPointX_ / k, safe_.top * pixelsPerPointY_ / k,
                    safe_.right * pixelsPerPointX_ / k, safe_.bottom * pixelsPerPointY_ / k};
  return FitScreen(logicalWidth_, logicalHeight_, std::max(1, int(std::lround(full.ow / k))),
                   std::max(1, int(std::lround(full.oh / k))), keep);
}

bool SdlApp::ShowSoftwareFrame() {
  const Uint64 t0 = SDL_GetPerformanceCounter();
  // The page as it is now: it may have changed shape, or told its safe
  // area, since main(), and the margins' picture may have come.
  UpdateOutputScale();
  // The first frame has the margins' picture: it is drawn here if its
  // thread has not begun (its worker may still be loading), and waited
  // for if it has (a few ms: the middle is the backdrop already drawn).
  if (job_ && !job_->claimed.exchange(true)) {
    job_->picture = surround(job_->w, job_->h);
    job_->drawnHere = true;
    job_->done = true;
  }
  // Calls its thread makes to the page's thread are answered meanwhile.
  while (job_ && !job_->done) emscripten_main_thread_process_queued_calls();
  TakeSurround();
  const Fit fit = SoftwareFit();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, fit.ow, fit.oh, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* soft = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!soft) {
    log::Error(std::string("no first frame in software: ") + SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    return false;
  }
  {
    // Its textures go before its renderer does.
    DrawListRenderer draw(soft, fonts_);
    draw.SetFit(fit);
    draw.SetOneFrame();
    // The texts the renderer's first frame will upload, not taken from it.
    draw.BorrowPreparedTexts(*draw_);
    if (draw_->surround()) draw.SetSurround(draw_->surround(), draw_->surroundX(), draw_->surroundY());
    draw.Draw(list_);
    SDL_RenderFlush(soft);
  }
  SDL_DestroyRenderer(soft);
  const bool shown = surface->pitch == surface->w * 4 && zorvat_overlay_show(surface->pixels, surface->w, surface->h);
  SDL_FreeSurface(surface);
  char line[96];
  std::snprintf(line, sizeof line, "first frame drawn in software, %dx%d, in %.0f ms", fit.ow, fit.oh,
                Seconds(t0, SDL_GetPerformanceCounter()) * 1000.0);
  log::Info(line);
  return shown;
}
#endif

void SdlApp::Run(Engine& engine) {
  last_ = SDL_GetPerformanceCounter();
  while (Turn(engine, true)) {
  }
}

bool SdlApp::Turn(Engine& engine, bool mayWait) {
  if (engine.quitRequested()) return false;
#ifdef __EMSCRIPTEN__
  // Input that comes meanwhile waits in SDL's queue for the renderer's turn.
  if (start_ == Start::kSoftwareFrame) {
    start_ = Start::kRenderer;
    overlay_ = ShowSoftwareFrame();
    if (overlay_) FirstFrameShown();
    return true;
  }
  if (start_ == Start::kRenderer) {
    start_ = Start::kDone;
    std::string error;
    if (!CreateRenderer(error)) {
      log::Error(error);
      if (overlay_) zorvat_overlay_hide();
      overlay_ = false;
      return false;
    }
    // The wait for the context is no game time; this turn draws whatever
    // the input does.
    last_ = SDL_GetPerformanceCounter();
    redraw_ = true;
  }
#endif
  batch_.clear();
  const bool idle = !engine.Busy() && !redraw_;
  if (idle && mayWait) {
    // Sleep until input, or until the next delayed call is due. Waits are
    // cut at the longest frame step so game time keeps up with the clock.
    float t = engine.SecondsUntilNextTimer();
    SDL_Event e;
    int got;
    if (t < 0) {
      got = SDL_WaitEvent(&e);
    } else {
      int ms = int(std::ceil(std::min(t, Engine::kMaxDeltaTime) * 1000.0f));
      got = ms > 0 ? SDL_WaitEventTimeout(&e, ms) : SDL_PollEvent(&e);
    }
    if (got) batch_.push_back(e);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) batch_.push_back(e);

  const Uint64 start = SDL_GetPerformanceCounter();
  double gap = Seconds(last_, start);
  if (idle && !mayWait && batch_.empty()) {
    // Called back by the browser every display frame: with no input and no
    // delayed call due, there is nothing to run and nothing to draw.
    float t = engine.SecondsUntilNextTimer();
    if (t < 0 || gap < std::min(t, Engine::kMaxDeltaTime)) return true;
  }
  last_ = start;
  if (idle && !batch_.empty() && gap > 2 * kFrameSeconds) {
    // Input after a rest: let the clock catch up in a quiet frame so the
    // frame that handles the input gets an ordinary step.
    engine.Frame(float(std::min<double>(gap - kFrameSeconds, Engine::kMaxDeltaTime)));
    ++frames_;
    gap = kFrameSeconds;
  }
  bool quit = false;
  for (const SDL_Event& ev : batch_)
    if (!HandleEvent(engine, ev)) quit = true;
  if (quit) return false;

  engine.Frame(float(std::min<double>(gap, Engine::kMaxDeltaTime)));
  ++frames_;
  if (engine.quitRequested()) return false;
  bool force = redraw_;
  redraw_ = false;
  Present(engine, force);

  if (mayWait && engine.Busy()) {
    double spent = Seconds(start, SDL_GetPerformanceCounter());
    if (spent < kFrameSeconds) SDL_Delay(Uint32((kFrameSeconds - spent) * 1000.0));
  }
  return true;
}

#ifdef __EMSCRIPTEN__
namespace {
struct BrowserLoop {
  SdlApp* app;
  Engine* engine;
};
void BrowserTurn(void* arg) {
  auto* loop = static_cast<BrowserLoop*>(arg);
  if (!loop->app->Turn(*loop->engine, false)) {
    emscripten_cancel_main_loop();
    delete loop;
  }
}
}  // namespace

void SdlApp::RunInBrowser(Engine& engine) {
  last_ = SDL_GetPerformanceCounter();
  // 0 frames a second: the browser's own display frames.
  emscripten_set_main_loop_arg(BrowserTurn, new BrowserLoop{this, &engine}, 0, 0);
}
#endif

}  // namespace eng::sdl
