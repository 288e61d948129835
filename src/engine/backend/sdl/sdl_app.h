#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/sdl/fonts.h"
#include "engine/backend/sdl/renderer.h"
#include "engine/draw_list.h"
#include "engine/engine.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace eng::sdl {

class FontLibrary;
class DrawListRenderer;

// What the app asks of the window; the game's values come from the app.
struct WindowOptions {
  std::string title;
  int width = 640;
  int height = 480;
  // The logical screen every frame is laid out on; 0: the window's size.
  int logicalWidth = 0;
  int logicalHeight = 0;
  FontRequest fonts;
  std::string fontPath;       // empty: found through fontconfig
  std::string serifFontPath;  // empty: found through fontconfig
  std::string fontCacheFile;  // where the faces found are remembered; empty: found afresh each start
  bool openAudio = true;
};

// The desktop (and phone) platform: a window with the game's logical screen,
// fonts, the mixer and the event loop. Knows nothing about the game. Must
// outlive the engine it is attached to.
class SdlApp {
 public:
  // Make it before starting threads: it sets up the process's environment.
  SdlApp();
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  // Video, window, renderer and fonts. On failure `error` is a line for the
  // user (no display, no Chinese font, ...).
  bool Init(const WindowOptions& options, std::string& error);
  // Init in two steps: all but the renderer, then the renderer. Between
  // them the engine may be attached and its first scene loaded; given that
  // engine, OpenRenderer first runs it a frame of no time and renders the
  // texts that frame shows. In the browser, given that engine, the renderer
  // comes in the loop's second turn: the first draws that frame in software
  // onto the page's overlay canvas (see tools/web/index.html).
  bool OpenWindow(const WindowOptions& options, std::string& error);
  bool OpenRenderer(Engine* first, std::string& error);
  // Gives the engine the real text metrics, the screen size and, when one
  // opens, the mixer.
  void Attach(Engine& engine);

  // Runs frames until the window closes or the game quits.
  void Run(Engine& engine);
  // One turn of the loop: input, a frame and its picture. With `mayWait`
  // an idle game sleeps here until input or its next delayed call; without,
  // an idle turn returns at once. False once the game ends.
  bool Turn(Engine& engine, bool mayWait);
#ifdef __EMSCRIPTEN__
  // Hands the loop to the browser and returns; the app and the engine must
  // live as long as the page.
  void RunInBrowser(Engine& engine);
#endif

  // One SDL event into the engine. False when it asks to quit.
  bool HandleEvent(Engine& engine, const SDL_Event& e);
  // Draws the engine's scene when it differs from what is on screen (or
  // always with `force`). True when a new picture was presented.
  bool Present(Engine& engine, bool force);

  // Called once, after the first picture is on screen.
  std::function<void()> onFirstFrame;
  // The picture behind the screen when the window's shape differs from the
  // screen's: w x h logical pixels, the screen's backdrop continued around
  // its centred self. Unset: dark margins. Set it before Init.
  std::function<ImagePtr(int w, int h)> surround;

  // Window points along each edge that the screen keeps clear of (a
  // phone's notch and rounded corners); the backdrop still fills them.
  void SetSafeArea(float left, float top, float right, float bottom);

  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  const std::shared_ptr<FontLibrary>& fonts() const { return fonts_; }
  long presentedFrames() const { return presented_; }
  // True once the margins show the surround made for the window's shape.
  bool surroundShown() const { return haveW_ && haveW_ == wantW_ && haveH_ == wantH_; }
  long engineFrames() const { return frames_; }

 private:
  void UpdateOutputScale();
  void ResetRenderer();
  bool CreateRenderer(std::string& error);
  // Calls onFirstFrame, the first time only.
  void FirstFrameShown();
  // Device pixels, window coordinates and 0..1 finger positions to the
  // logical screen; false outside it (in the margins).
  bool ToScreen(float px, float py, Vec2& out) const;
  bool WindowToScreen(int x, int y, Vec2& out) const;
  bool FingerToScreen(float x, float y, Vec2& out) const;

  bool sdlInit_ = false;
  bool ttfInit_ = false;
  bool openAudio_ = true;
  int logicalWidth_ = 0;
  int logicalHeight_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::shared_ptr<FontLibrary> fonts_;
  std::unique_ptr<DrawListRenderer> draw_;
  // The attached engine's metrics (it owns them and runs only while attached):
  // they measure at the density the renderer draws.
  FontTextMetrics* metrics_ = nullptr;
  DrawList list_;
  bool redraw_ = true;
  float pixelsPerPointX_ = 1, pixelsPerPointY_ = 1;
  Insets safe_;
  // The surround: the size the fit wants, the size shown, the one drawing.
  // Shared with its thread, which may start after the picture is taken.
  struct SurroundJob {
    std::thread thread;
    std::atomic<bool> claimed{false};  // being drawn, by its thread or by the first frame
    std::atomic<bool> done{false};
    bool drawnHere = false;  // by the first frame: its thread only finds it claimed
    ImagePtr picture;
    int w = 0, h = 0;
  };
  void StartSurround();
  void TakeSurround();
  int wantW_ = 0, wantH_ = 0, haveW_ = 0, haveH_ = 0;
  std::shared_ptr<SurroundJob> job_;
  int64_t activeFinger_ = -1;
  bool fingerDown_ = false;
  bool mouseDown_ = false;  // the mouse holds the one pointer
  long presented_ = 0;
  long frames_ = 0;
  uint64_t last_ = 0;  // performance counter at the last frame
  std::vector<SDL_Event> batch_;
  bool firstShown_ = false;
#ifdef __EMSCRIPTEN__
  // The browser's start: the first frame is drawn in software onto the
  // page's overlay canvas, then a turn later the renderer is made, and the
  // overlay goes with its first picture.
  enum class Start { kDone, kSoftwareFrame, kRenderer };
  Start start_ = Start::kDone;
  bool overlay_ = false;
  // The first frame in software onto the page's overlay canvas; false
  // when none is shown.
  Fit SoftwareFit() const;
  bool ShowSoftwareFrame();
#endif
};

}  // namespace eng::sdl
