#include "app/options.h"

#include "engine/files.h"
#include "engine/log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace zorvat::app {
namespace fs = std::filesystem;
namespace {

template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool ParseWindow(const std::string& s, int& w, int& h) {
  auto x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  int pw = 0, ph = 0;
  if (!ParseNumber(s.substr(0, x), pw) || !ParseNumber(s.substr(x + 1), ph)) return false;
  // Beyond these a window is either useless or not something SDL will make.
  if (pw < 100 || ph < 100 || pw > 16384 || ph > 16384) return false;
  w = pw;
  h = ph;
  return true;
}

}  // namespace

ParseResult ParseArgs(const std::vector<std::string>& args, bool devLoginBuilt) {
  ParseResult r;
  Options& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool inlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      auto eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inlineValue = true;
      }
    }
    auto needValue = [&](const char* what) -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        r.error = arg + " needs " + what;
        return false;
      }
      value = args[++i];
      return true;
    };
    auto noValue = [&]() -> bool {
      if (inlineValue) r.error = arg + " takes no value";
      return !inlineValue;
    };

    if (arg == "--help" || arg == "-h") {
      if (!noValue()) return r;
      o.help = true;
    } else if (arg == "--version") {
      if (!noValue()) return r;
      o.version = true;
    } else if (arg == "--dev-login") {
      if (!noValue()) return r;
      if (!devLoginBuilt) {
        r.error = kDevLoginRefused;
        return r;
      }
      o.devLogin = true;
    } else if (arg == "--scene") {
      if (!needValue("a scene name")) return r;
      if (value.empty()) {
        r.error = "--scene needs a scene name";
        return r;
      }
      o.scene = value;
    } else if (arg == "--seed") {
      if (!needValue("a number")) return r;
      uint64_t seed = 0;
      if (!ParseNumber(value, seed)) {
        r.error = "--seed: not a non-negative integer: " + value;
        return r;
      }
      o.seed = seed;
    } else if (arg == "--data-dir") {
      if (!needValue("a directory")) return r;
      if (value.empty()) {
        r.error = "--data-dir needs a directory";
        return r;
      }
      o.dataDir = value;
    } else if (arg == "--window") {
      if (!needValue("WIDTHxHEIGHT")) return r;
      if (!ParseWindow(value, o.windowWidth, o.windowHeight)) {
        r.error = "--window: expected WIDTHxHEIGHT (100..16384 each), got " + value;
        return r;
      }
    } else if (arg == "--print-pref") {
      if (!needValue("a key")) return r;
      if (value.empty()) {
        r.error = "--print-pref needs a key";
        return r;
      }
      o.printPref = value;
    } else {
      r.error = "unknown argument: " + args[i];
      return r;
    }
  }
  return r;
}

std::string Usage(const std::string& program) {
  return "Usage: " + program + " [options]\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "  --scene NAME       start on scene NAME (default MainPageScene)\n"
         "  --seed N           seed the random draws for a reproducible run\n"
         "  --data-dir DIR     keep preferences, log and accounts in DIR\n"
         "  --window WxH       initial window size in pixels (default 540x960)\n"
         "  --dev-login        skip the platform login (test builds only)\n"
         "  --print-pref KEY   print the stored value of KEY and exit\n";
}

EnvLookup ProcessEnv() {
  return [](const std::string& name) -> std::optional<std::string> {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
  };
}

std::string ResolveDataDir(const std::string& cliDir, const EnvLookup& env) {
  if (!cliDir.empty()) return cliDir;
  auto get = [&](const char* name) {
    auto v = env(name);
    return v ? *v : std::string();
  };
  if (auto d = get("ZORVAT_DATA_DIR"); !d.empty()) return d;
  // XDG says a relative value is invalid and must be ignored.
  if (auto x = get("XDG_DATA_HOME"); !x.empty() && x[0] == '/') return x + "/zorvat";
  std::string home = get("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) return "";
  return home + "/.local/share/zorvat";
}

bool EnsureDir(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "no data directory: set ZORVAT_DATA_DIR or HOME, or pass --data-dir";
    return false;
  }
  std::error_code ec;
  eng::files::CreatePrivateDirectories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    error = "cannot create data directory " + dir + ": " +
            (ec ? ec.message() : std::string("not a directory"));
    return false;
  }
  // Permission bits alone do not tell (root, read-only mounts): try it.
  const std::string probe = dir + "/.zorvat-write-check-" + std::to_string(::getpid());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "data directory " + dir + " is not writable: " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Where the build installs the shipped settings, seen from the installed binary.
#ifndef ZORVAT_SHARE_FROM_BIN
#define ZORVAT_SHARE_FROM_BIN "../share/zorvat"
#endif

std::string SettingsPath(const std::string& dataDir, const std::string& exeDir) {
  std::error_code ec;
  if (!dataDir.empty()) {
    fs::path own = fs::path(dataDir) / "settings.json";
    // Looked at, never opened: a FIFO there must not block the start.
    const fs::file_status st = fs::status(own, ec);
    if (fs::is_regular_file(st)) return own.string();
    if (fs::exists(st))
      eng::log::Error("settings " + own.string() + " is not a regular file; ignored");
  }
  if (exeDir.empty()) return "";
  const fs::path base(exeDir);
  for (const fs::path& p : {base / "config" / "settings.json", base / ".." / "config" / "settings.json",
                            base / ZORVAT_SHARE_FROM_BIN / "settings.json"}) {
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return "";
}

}  // namespace zorvat::app
