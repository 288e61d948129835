#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contract/scene_names.h"
#include "contract/screen.h"

namespace zorvat::app {

inline constexpr const char* kDefaultScene = scene::kMainPage;

// Whether this build accepts --dev-login (the test builds).
#ifdef ZORVAT_DEV_LOGIN
inline constexpr bool kDevLoginBuilt = true;
#else
inline constexpr bool kDevLoginBuilt = false;
#endif
inline constexpr const char* kDevLoginRefused =
    "--dev-login is only accepted by test builds (configure with -DZORVAT_DEV_LOGIN=ON)";

struct Options {
  bool help = false;
  bool version = false;
  std::string scene = kDefaultScene;
  std::optional<uint64_t> seed;
  std::string dataDir;  // empty: resolved from the environment
  int windowWidth = screen::kWidth;
  int windowHeight = screen::kHeight;
  bool devLogin = false;
  std::string printPref;  // print this stored value and exit
  bool verbose = false;   // every diagnostic line on the terminal too
  std::string replay;     // a 棋谱's share code to open at start
};

struct ParseResult {
  Options options;
  std::string error;  // non-empty: bad command line
};

// Without argv[0]. `devLoginBuilt` false refuses --dev-login.
ParseResult ParseArgs(const std::vector<std::string>& args, bool devLoginBuilt = kDevLoginBuilt);
std::string Usage(const std::string& program);

// Reads an environment variable; returns nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup ProcessEnv();

// --data-dir, else $ZORVAT_DATA_DIR, else $XDG_DATA_HOME/zorvat, else
// ~/.local/share/zorvat. Empty variables count as unset. Returns "" when
// no home directory is known either.
std::string ResolveDataDir(const std::string& cliDir, const EnvLookup& env);
// Creates the directory and its parents and checks that files can be made
// in it. On failure returns false and sets `error`, which names the directory.
bool EnsureDir(const std::string& dir, std::string& error);

// <dataDir>/settings.json when it exists, else the first shipped
// config/settings.json found from `exeDir` (beside the binary, one level up),
// else the installed share/zorvat/settings.json of the binary's prefix, else "".
std::string SettingsPath(const std::string& dataDir, const std::string& exeDir);

}  // namespace zorvat::app
