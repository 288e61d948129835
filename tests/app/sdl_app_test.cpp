#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "engine/backend/sdl/sdl_app.h"
#include "engine/ui.h"
#include "sdl_fixture.h"
#include "app/game_window.h"

namespace zorvat::testing {
namespace {
using Clock = std::chrono::steady_clock;

// Calls KeepAwake for `seconds` of game time, then rests.
class Animator : public eng::Component {
 public:
  float seconds = 0;
  void Update() override {
    if (eng::Engine::Get().time() < seconds) eng::Engine::Get().KeepAwake();
  }
};

class SdlAppTest : public ::testing::Test {
 protected:
  void TearDown() override { Close(); }
  void Close() {
    headless.reset();  // the engine goes before the window, as in the program
    app.reset();
  }
  void Open(int w, int h, std::function<eng::ImagePtr(int, int)> surround = nullptr) {
    Close();
    app = std::make_unique<eng::sdl::SdlApp>();
    app->surround = std::move(surround);
    headless = std::make_unique<zorvat::testing::GameHeadless>();
    UseDummyVideo();
    eng::sdl::WindowOptions o = zorvat::app::GameWindow();
    o.width = w;
    o.height = h;
    o.openAudio = false;
    std::string error;
    ASSERT_TRUE(app->Init(o, error)) << error;
    app->Attach(headless->engine());
    auto& e = headless->engine();
    e.RegisterScene("Probe", [this](eng::GameObject& root) {
      auto* canvas = root.CreateChild("Canvas");
      canvas->AddComponent<eng::Canvas>();
      canvas->AddComponent<eng::RectTransform>()->rect = {0, 0, 540, 960};
      auto* b = canvas->CreateChild("Button");
      b->AddComponent<eng::RectTransform>()->rect = {100, 100, 100, 100};
      b->AddComponent<eng::UiImage>();
      b->AddComponent<eng::Button>()->AddListener([this] { ++clicks; });
      auto* a = root.CreateChild("Animator");
      a->AddComponent<Animator>()->seconds = animate;
    });
    ASSERT_TRUE(e.LoadSceneNow("Probe"));
    e.SetBackAction([this] { ++backs; });
    headless->Step();
  }
  Uint32 WindowId() const { return SDL_GetWindowID(app->window()); }
  // Window coordinates go through SDL's queue, as real input does.
  void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = WindowId();
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  void Finger(Uint32 type, float nx, float ny, SDL_FingerID id = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.windowID = WindowId();
    e.tfinger.fingerId = id;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    SDL_PushEvent(&e);
  }
  void Key(SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = WindowId();
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) app->HandleEvent(headless->engine(), e);
    headless->Step();
  }
  void Click(int x, int y, Uint32 which = 0) {
    Mouse(SDL_MOUSEBUTTONDOWN, x, y, which);
    Pump();
    Mouse(SDL_MOUSEBUTTONUP, x, y, which);
    Pump();
  }

  std::unique_ptr<eng::sdl::SdlApp> app;
  std::unique_ptr<zorvat::testing::GameHeadless> headless;
  int clicks = 0;
  int backs = 0;
  float animate = 0;
};

TEST_F(SdlAppTest, LetterboxedWindowMapsToTheLogicalScreen) {
  struct Case {
    int w, h;          // window
    int x, y;          // where the button's centre (150, 150) lands in the window
    int missX, missY;  // a point in the bars or off the button
  };
  // Wide: bars left and right; tall: bars above and below; doubled: scale 2.
  for (Case c : {Case{1080, 960, 420, 150, 150, 150}, Case{540, 1920, 150, 630, 150, 150},
                 Case{1080, 1920, 300, 300, 150, 150}}) {
    SCOPED_TRACE(c.w);
    Open(c.w, c.h);
    int before = clicks;
    Click(c.x, c.y);
    EXPECT_EQ(clicks, before + 1);
    Click(c.missX, c.missY);
    EXPECT_EQ(clicks, before + 1);
    Mouse(SDL_MOUSEMOTION, c.x, c.y);
    Pump();
    EXPECT_NEAR(headless->engine().pointerPosition().x, 150, 1);
    EXPECT_NEAR(headless->engine().pointerPosition().y, 150, 1);
  }
}

// Nothing in the margins reacts: a press there is no press, by mouse or by
// finger; a pointer already down follows wherever it goes, margins included.
TEST_F(SdlAppTest, MarginsTakeNoPressButAHeldPointerFollowsIntoThem) {
  Open(1080, 960);  // the screen spans window x 270..810
  auto& e = headless->engine();
  struct Case {
    const char* what;
    bool finger;
    int x, y;
    bool held;
  };
  for (Case c : {Case{"mouse, left margin", false, 100, 150, false}, Case{"mouse, right margin", false, 1000, 150, false},
                 Case{"finger, left margin", true, 100, 150, false}, Case{"finger, right margin", true, 1000, 150, false},
                 Case{"mouse, screen edge", false, 271, 150, true}, Case{"finger, screen edge", true, 271, 150, true}}) {
    SCOPED_TRACE(c.what);
    if (c.finger)
      Finger(SDL_FINGERDOWN, c.x / 1080.0f, c.y / 960.0f);
    else
      Mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y);
    Pump();
    EXPECT_EQ(e.pointerHeld(), c.held);
    // Dragged out into the left margin: the held pointer goes along.
    if (c.finger)
      Finger(SDL_FINGERMOTION, 60 / 1080.0f, c.y / 960.0f);
    else
      Mouse(SDL_MOUSEMOTION, 60, c.y);
    Pump();
    if (c.held) {
      EXPECT_NEAR(e.pointerPosition().x, 60 - 270, 1);
    }
    if (c.finger)
      Finger(SDL_FINGERUP, 60 / 1080.0f, c.y / 960.0f);
    else
      Mouse(SDL_MOUSEBUTTONUP, 60, c.y);
    Pump();
    EXPECT_FALSE(e.pointerHeld());
  }
  EXPECT_EQ(clicks, 0);
}

// The screen keeps clear of the safe area's insets: fitted inside what is
// left, and the pointer maps through the same fit.
TEST_F(SdlAppTest, SafeAreaMovesTheScreenAndThePointerWithIt) {
  Open(540, 1200);
  // The button spans logical y 100..200; the screen starts at window y 120.
  Click(150, 240);
  EXPECT_EQ(clicks, 1);
  app->SetSafeArea(0, 100, 0, 0);
  Click(150, 240);
  EXPECT_EQ(clicks, 1) << "the button moved down";
  Click(150, 290);  // 100 + (1100 - 960) / 2 + 120
  EXPECT_EQ(clicks, 2);
}

// The margins show the surround picture, not flat bars.
TEST_F(SdlAppTest, MarginsShowTheSurround) {
  eng::ImagePtr made;
  Open(1080, 960, [&made](int w, int h) {
    auto img = std::make_shared<eng::Image>(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img->at(x, y) = eng::Image::Pack({x < w / 2 ? 0.8f : 0.2f, 0.5f, float(y) / h, 1});
    made = img;
    return img;
  });
  // Made on a thread: the first frame does not wait for it.
  ASSERT_TRUE(app->Present(headless->engine(), true));
  for (int i = 0; i < 500 && !app->surroundShown(); ++i) {
    SDL_Delay(10);
    app->Present(headless->engine(), false);
  }
  ASSERT_TRUE(app->surroundShown());
  ASSERT_TRUE(app->Present(headless->engine(), true));
  ASSERT_NE(made, nullptr);
  EXPECT_GE(made->width, 1080);
  EXPECT_GE(made->height, 960);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, 1080, 960, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_EQ(SDL_RenderReadPixels(app->renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch), 0);
  auto red = [&](int x, int y) { return static_cast<const Uint8*>(shot->pixels)[y * shot->pitch + x * 4]; };
  EXPECT_NEAR(red(40, 480), 204, 3) << "left margin";
  EXPECT_NEAR(red(1040, 480), 51, 3) << "right margin";
  SDL_FreeSurface(shot);
}

TEST_F(SdlAppTest, FingerTapsOnceAndTouchMouseIsIgnored) {
  Open(1080, 960);
  // The button centre (150, 150) is at window (420, 150).
  Finger(SDL_FINGERDOWN, 420.0f / 1080, 150.0f / 960);
  Mouse(SDL_MOUSEBUTTONDOWN, 420, 150, SDL_TOUCH_MOUSEID);
  Pump();
  Finger(SDL_FINGERUP, 420.0f / 1080, 150.0f / 960);
  Mouse(SDL_MOUSEBUTTONUP, 420, 150, SDL_TOUCH_MOUSEID);
  Pump();
  EXPECT_EQ(clicks, 1) << "one tap, not two";

  // A second finger while the first is down is not the pointer.
  Finger(SDL_FINGERDOWN, 0.7f, 0.9f, 1);
  Finger(SDL_FINGERDOWN, 420.0f / 1080, 150.0f / 960, 2);
  Finger(SDL_FINGERUP, 420.0f / 1080, 150.0f / 960, 2);
  Pump();
  Finger(SDL_FINGERUP, 0.7f, 0.9f, 1);
  Pump();
  EXPECT_EQ(clicks, 1);
}

TEST_F(SdlAppTest, MouseAndFingerTogetherDriveOnePointer) {
  Open(1080, 960);
  // Whichever went down first owns the pointer until it comes up; the other's
  // press, moves and release are not the pointer's.
  Mouse(SDL_MOUSEBUTTONDOWN, 420, 150);
  Pump();
  Finger(SDL_FINGERDOWN, 0.9f, 0.9f);
  Finger(SDL_FINGERMOTION, 0.8f, 0.8f);
  Finger(SDL_FINGERUP, 0.8f, 0.8f);
  Pump();
  EXPECT_TRUE(headless->engine().pointerHeld());
  EXPECT_NEAR(headless->engine().pointerPosition().x, 150, 1);
  Mouse(SDL_MOUSEBUTTONUP, 420, 150);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(headless->engine().pointerHeld());

  Finger(SDL_FINGERDOWN, 420.0f / 1080, 150.0f / 960);
  Pump();
  Mouse(SDL_MOUSEBUTTONDOWN, 1000, 900);
  Mouse(SDL_MOUSEMOTION, 1000, 900);
  Mouse(SDL_MOUSEBUTTONUP, 1000, 900);
  Pump();
  EXPECT_TRUE(headless->engine().pointerHeld());
  EXPECT_NEAR(headless->engine().pointerPosition().y, 150, 1);
  Finger(SDL_FINGERUP, 420.0f / 1080, 150.0f / 960);
  Pump();
  EXPECT_EQ(clicks, 2);
}

TEST_F(SdlAppTest, EscapeAndBackKeyPressBack) {
  Open(540, 960);
  Key(SDLK_ESCAPE);
  Key(SDLK_AC_BACK);
  Key(SDLK_ESCAPE, /*repeat=*/true);
  Key(SDLK_a);
  Pump();
  EXPECT_EQ(backs, 2);
}

TEST_F(SdlAppTest, QuitEventEndsHandling) {
  Open(540, 960);
  SDL_Event e{};
  e.type = SDL_QUIT;
  EXPECT_FALSE(app->HandleEvent(headless->engine(), e));
  e.type = SDL_KEYDOWN;
  EXPECT_TRUE(app->HandleEvent(headless->engine(), e));
}

TEST_F(SdlAppTest, PresentsOnlyWhatChanged) {
  Open(540, 960);
  EXPECT_TRUE(app->Present(headless->engine(), false));
  EXPECT_FALSE(app->Present(headless->engine(), false)) << "the same picture is not redrawn";
  EXPECT_TRUE(app->Present(headless->engine(), true)) << "an exposed window is";
  headless->Find("Canvas/Button")->localPosition.x = 5;
  headless->Find("Canvas/Button")->SetActive(false);
  EXPECT_TRUE(app->Present(headless->engine(), false));
}

// Runs the real loop on another thread's clock: stop it after `seconds`.
void QuitAfter(double seconds) {
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }).detach();
}

TEST_F(SdlAppTest, IdleLoopSleepsAndTimersFireOnTime) {
  Open(540, 960);
  auto& e = headless->engine();
  const auto start = Clock::now();
  double firedAfter = -1;
  e.Invoke(nullptr, 0.5f, [&] { firedAfter = std::chrono::duration<double>(Clock::now() - start).count(); });
  int firstFrames = 0;
  app->onFirstFrame = [&] { ++firstFrames; };
  QuitAfter(1.5);
  app->Run(e);
  EXPECT_NEAR(firedAfter, 0.5, 0.12) << "game time keeps up with the clock while asleep";
  // At 60 Hz this would be ~90 frames; asleep it is a handful of wake-ups.
  EXPECT_LT(app->engineFrames(), 20);
  EXPECT_LE(app->presentedFrames(), 3) << "nothing changed on screen";
  EXPECT_EQ(firstFrames, 1);
}

TEST_F(SdlAppTest, BusyLoopRunsAtAboutSixtyHertz) {
  animate = 1.0f;
  Open(540, 960);
  QuitAfter(1.0);
  app->Run(headless->engine());
  EXPECT_GT(app->engineFrames(), 40);
  EXPECT_LT(app->engineFrames(), 75);
}

TEST_F(SdlAppTest, InputAfterARestGetsAnOrdinaryStep) {
  Open(540, 960);
  auto& e = headless->engine();
  std::thread([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 150);
    Mouse(SDL_MOUSEBUTTONUP, 150, 150);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
  }).detach();
  float stepAtClick = -1;
  headless->Find("Canvas/Button")->GetComponent<eng::Button>()->AddListener([&] { stepAtClick = e.deltaTime(); });
  app->Run(e);
  EXPECT_EQ(clicks, 1);
  EXPECT_GT(stepAtClick, 0);
  EXPECT_LT(stepAtClick, 0.05f);
}

}  // namespace
}  // namespace zorvat::testing
