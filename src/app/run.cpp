#include "app/run.h"

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data_dir_lock.h"
#include "app/options.h"
#include "app/warm_up.h"
#include "assets/art.h"
#include "contract/screen.h"
#include "engine/backend/sdl/sdl_app.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/ui.h"
#include "menu/home_controller.h"
#include "platform/account_desktop.h"
#include "platform/ads_desktop.h"
#include "online/cloud_queue.h"
#include "platform/config.h"
#include "platform/http.h"
#include "game/board/replay_control.h"
#include "scenes/scenes.h"
#include "app/game_window.h"

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>

#include "engine/modal.h"
#endif

namespace zorvat::app {
namespace {

std::string ExeDir(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path().string();
}

// Closes the log file and restores standard error however the run ends, so
// a caller (a test) gets the process back as it was.
// The cloud worker holds the engine's address for its answers: it stops
// (abandoning a transfer in flight) before the engine goes.
struct CloudScope {
  std::shared_ptr<std::atomic<bool>> cancel;
  explicit CloudScope(const Config& config) {
    platform::HttpSettings http;
    http.caFile = DataPath(config, config.cloudCaFile);
    cancel = http.cancel;
#ifdef __EMSCRIPTEN__
    platform::SetHttp(platform::MakeFetchTransport(std::move(http)));
#else
    platform::SetHttp(platform::MakeCurlTransport(std::move(http)));
#endif
    online::SetCloud(online::MakeWorkerQueue());
  }
  ~CloudScope() {
    cancel->store(true);
    online::SetCloud(nullptr);
    platform::SetHttp(nullptr);
  }
};

struct LogScope {
  ~LogScope() {
    eng::log::SetFile("");
    eng::log::SetStderr(true);
    eng::log::SetVerbose(false);
  }
};

// What a running game holds, built in this order and ended in reverse. The
// window outlives the engine: the scene's voices and the text metrics must
// go before the mixer and the font renderer shut down.
struct Session {
  LogScope logScope;
  std::optional<eng::sdl::SdlApp> app;
  std::optional<eng::Engine> engine;
  std::optional<WarmUp> warmUp;  // posts the music to the engine: joined before it goes
  std::optional<CloudScope> cloud;
};

// What runs after every write of a player's file (preferences, account):
// the browser keeps files in memory, and the page then copies them to its
// lasting storage (see tools/web/pre.js); the desktop needs nothing.
std::function<void()> AfterPlayerFileWritten() {
#ifdef __EMSCRIPTEN__
  return [] { EM_ASM({ if (Module.zorvatFlush) Module.zorvatFlush(); }); };
#else
  return nullptr;
#endif
}

#ifdef __EMSCRIPTEN__
std::unique_ptr<Session> g_browserSession;
#endif

// Another game holds the data directory: say so, on standard error and in a
// window of our own, and write nothing there (not even the log or the font
// cache). Exit status 1: this game did not run.
int RunAlreadyRunning(const Options& opt, const std::string& dataDir, const std::string& program,
                      const std::string& exeDir) {
  std::fprintf(stderr,
               "%s: another game is already using the data directory %s; go back to it, or start "
               "another with a data directory of its own: %s --data-dir OTHER_DIR\n",
               program.c_str(), dataDir.c_str(), program.c_str());
  LogScope logScope;
  const Config config = LoadConfig(SettingsPath(dataDir, exeDir), dataDir);
  eng::sdl::SdlApp app;
  eng::Engine engine;
  eng::sdl::WindowOptions win = GameWindow();
  win.width = opt.windowWidth;
  win.height = opt.windowHeight;
  win.fontPath = config.fontPath;
  win.serifFontPath = config.serifFontPath;
  std::string error;
  if (!app.Init(win, error)) {
    eng::log::Error(error);
    return 1;
  }
  app.Attach(engine);
  const std::string text = AlreadyRunningText(dataDir);
  engine.RegisterScene("AlreadyRunningScene", [text](eng::GameObject& root) { scenes::BuildNoticeScene(root, text); });
  if (!engine.LoadSceneNow("AlreadyRunningScene")) return 1;
  app.Run(engine);
  return 1;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// For the browser tests: the stored integer under `key`, as --print-pref
// prints it; INT_MIN while no game runs.
extern "C" EMSCRIPTEN_KEEPALIVE int zorvat_pref_int(const char* key) {
  if (!g_browserSession || !g_browserSession->engine || !key) return std::numeric_limits<int>::min();
  return g_browserSession->engine->prefs().GetInt(key);
}
// For the browser tests: frames run and pictures drawn so far; -1 while no
// game runs.
extern "C" EMSCRIPTEN_KEEPALIVE long zorvat_frames_run() {
  return g_browserSession && g_browserSession->app ? g_browserSession->app->engineFrames() : -1;
}
extern "C" EMSCRIPTEN_KEEPALIVE long zorvat_frames_drawn() {
  return g_browserSession && g_browserSession->app ? g_browserSession->app->presentedFrames() : -1;
}
// For the browser tests: 1 when the object at `path` below the scene's root
// is shown, 0 when it is hidden or absent; -1 while no game runs.
extern "C" EMSCRIPTEN_KEEPALIVE int zorvat_shown(const char* path) {
  if (!g_browserSession || !g_browserSession->engine || !path) return -1;
  const eng::GameObject* o = g_browserSession->engine->Find(path);
  return o && o->activeInHierarchy() ? 1 : 0;
}
// For the browser tests: the text of the label at `path` below the scene's
// root; "" when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zorvat_label_text(const char* path) {
  static std::string text;
  text.clear();
  if (!g_browserSession || !g_browserSession->engine || !path) return text.c_str();
  if (const eng::GameObject* o = g_browserSession->engine->Find(path))
    if (const auto* l = o->GetComponent<eng::Label>()) text = l->text;
  return text.c_str();
}
// For the browser tests: 1 while a press holds the game's pointer.
extern "C" EMSCRIPTEN_KEEPALIVE int zorvat_pointer_held() {
  return g_browserSession && g_browserSession->engine && g_browserSession->engine->pointerHeld() ? 1 : 0;
}
// The page's safe area (CSS pixels along each edge, see tools/web/index.html):
// the screen keeps inside it.
extern "C" EMSCRIPTEN_KEEPALIVE void zorvat_set_safe_area(float left, float top, float right, float bottom) {
  if (g_browserSession && g_browserSession->app) g_browserSession->app->SetSafeArea(left, top, right, bottom);
}
// The browser's back: 0 when the game has nothing to go back from (the main
// menu with no panel open), so the page goes back; else the game gets a back
// press, as Escape is on the desktop, in its next frame, and 1.
extern "C" EMSCRIPTEN_KEEPALIVE int zorvat_back() {
  if (!g_browserSession || !g_browserSession->engine) return 0;
  const eng::Engine& engine = *g_browserSession->engine;
  if (engine.currentScene() == kDefaultScene && !eng::AnyModalOpen(engine)) return 0;
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.sym = SDLK_AC_BACK;
  SDL_PushEvent(&back);
  return 1;
}
#endif

int RunMain(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();

  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseArgs(args);
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "zorvat";
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", program.c_str(), parsed.error.c_str(), Usage(program).c_str());
    return 2;
  }
  const Options& opt = parsed.options;
  if (opt.help) {
    std::fputs(Usage(program).c_str(), stdout);
    return 0;
  }
  if (opt.version) {
    std::printf("zorvat %s\n", ZORVAT_VERSION);
    return 0;
  }
#if defined(__GLIBC__)
  // The warm-up threads draw in large scratch buffers. glibc raises its mmap
  // threshold past each one freed, so later ones came from the threads' own
  // heaps and stayed resident there after use (1 MB at the start); a fixed
  // threshold gives every large buffer back when it is freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif

  std::string dataDir = ResolveDataDir(opt.dataDir, ProcessEnv());
  const bool printOnly = !opt.printPref.empty();
  if (printOnly) {
    // Only a read: no store is created, repaired or moved; one that cannot be
    // read as it is fails the query (the reason is on standard error). The
    // directory is made as on every start, but need not be writable.
    std::error_code ec;
    if (!dataDir.empty()) eng::files::CreatePrivateDirectories(dataDir, ec);
    eng::Prefs store;
    if (dataDir.empty() || !store.OpenReadOnly(dataDir + "/prefs.sqlite3")) {
      if (dataDir.empty()) std::fprintf(stderr, "%s: no data directory\n", program.c_str());
      return 1;
    }
    std::printf("%d\n", store.GetInt(opt.printPref));
    std::fflush(stdout);
    return 0;
  }
  std::string dirError;
  if (!EnsureDir(dataDir, dirError)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), dirError.c_str());
    return 1;
  }
  // Held until the run ends, after the session: the store is closed first.
  DataDirLock lock;
  std::string lockWhy;
  const DataDirLock::Result locked = lock.Take(dataDir, lockWhy);
  if (locked == DataDirLock::Result::kHeld) return RunAlreadyRunning(opt, dataDir, program, ExeDir(argv[0]));
  auto session = std::make_unique<Session>();
#ifdef __EMSCRIPTEN__
  // The page's console is for developers, who want all of it (and the
  // browser check reads it).
  eng::log::SetVerbose(true);
#else
  eng::log::SetVerbose(opt.verbose);
#endif
  eng::log::SetFile(dataDir + "/zorvat.log");
  if (locked == DataDirLock::Result::kUnavailable)
    eng::log::Error(lockWhy + "; a second game on this data directory would not be noticed");

  const std::string settings = SettingsPath(dataDir, ExeDir(argv[0]));
  Config config = LoadConfig(settings, dataDir);
  config.devLogin = opt.devLogin;
  SetConfig(config);
  if (opt.seed) eng::SeedRandom(*opt.seed);

  eng::sdl::SdlApp& app = session->app.emplace();
  eng::Engine& engine = session->engine.emplace();
  WarmUp& warmUp = session->warmUp.emplace(engine);
  eng::log::Info("zorvat " ZORVAT_VERSION " starting; data in " + dataDir +
                 (settings.empty() ? std::string("; built-in settings") : "; settings from " + settings));
  engine.prefs().Open(dataDir + "/prefs.sqlite3");
  engine.prefs().SetOnWrite(AfterPlayerFileWritten());

  eng::sdl::WindowOptions win = GameWindow();
  win.width = opt.windowWidth;
  win.height = opt.windowHeight;
  win.fontPath = config.fontPath;
  win.serifFontPath = config.serifFontPath;
  win.fontCacheFile = dataDir + "/fonts.cache";
  // A window of another shape than the screen shows the backdrop continued.
  app.surround = [](int w, int h) { return art::BackgroundAround(screen::kWidth, screen::kHeight, w, h); };
  std::string error;
  if (!app.OpenWindow(win, error)) {
    eng::log::Error(error);
    return 1;
  }
  app.Attach(engine);
  session->cloud.emplace(config);

  platform::SetAccounts(platform::MakeDesktopAccountService(config, AfterPlayerFileWritten()));
  platform::SetAds(platform::MakeDesktopAdService(config));
  scenes::RegisterAll(engine);
  // A remembered login counts whatever the first scene is (--scene too).
  RecallRememberedLogin();

  std::string start = opt.scene;
  if (!engine.HasScene(start)) {
    eng::log::Error("unknown scene \"" + start + "\"; starting on " + kDefaultScene);
    start = kDefaultScene;
  }
  if (!opt.replay.empty()) {
    const char* replayScene = nullptr;
    if (std::optional<std::string> why = replay::PrepareCode(opt.replay, &replayScene))
      eng::log::Error("--replay: the code is refused: " + *why);
    else
      start = replayScene;
  }
  if (!engine.LoadSceneNow(start)) {
    eng::log::Error("cannot load the scene " + start);
    return 1;
  }
  // The renderer last: in the browser its context waits for the GPU side,
  // and the first scene is built and its texts rendered before that wait.
  if (!app.OpenRenderer(&engine, error)) {
    eng::log::Error(error);
    return 1;
  }

  app.onFirstFrame = [started, &warmUp] {
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char buf[64];
    std::snprintf(buf, sizeof buf, "first frame after %.0f ms", ms);
    eng::log::Info(buf);
    warmUp.MakeMusic();
  };
#ifdef __EMSCRIPTEN__
  // The browser runs the frames from here on; the game lives as long as
  // the page.
  app.RunInBrowser(engine);
  g_browserSession = std::move(session);
  return 0;
#else
  app.Run(engine);
#endif
  eng::log::Info("zorvat stopped");
  platform::SetAds(nullptr);
  platform::SetAccounts(nullptr);
  return 0;
}

}  // namespace zorvat::app
