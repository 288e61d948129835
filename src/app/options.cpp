/*
 * Turns the command line and the environment into what a start needs: the options, a usable data
 * directory and the path of the settings file. The steps build on each other: ParseArgs yields the
 * directory given by the user, ResolveDataDir fills in a default, EnsureDir creates and tests it,
 * and SettingsPath looks there before the shipped places. Problems are returned as text for the
 * caller to print, except that SettingsPath logs an unusable settings entry itself.
 */
#include "app/options.h"

#include "engine/files.h"
#include "engine/log.h"

#include <algorithm>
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

// Accepts plain digits that fill the whole string and fit T. Signs are refused first because
// from_chars would take a minus for a signed type. `out` can change even on failure ("12x" stores
// 12 and returns false), so callers parse into a local.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// "540x960" splits at the first x into 540 and 960; "540x960x2" fails because "960x2" is no
// number. `w` and `h` are written only once both halves have passed.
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

std::string TakeSeed(Options& o, const std::string& v, bool) {
  uint64_t seed = 0;
  if (!ParseNumber(v, seed)) return "--seed: not a non-negative integer: " + v;
  o.seed = seed;
  return "";
}

std::string TakeWindow(Options& o, const std::string& v, bool) {
  if (!ParseWindow(v, o.windowWidth, o.windowHeight)) return "--window: expected WIDTHxHEIGHT (100..16384 each), got " + v;
  return "";
}

// A refusal is an ordinary parse error, so ParseArgs stops at it.
std::string TakeDevLogin(Options& o, const std::string&, bool devLoginBuilt) {
  if (!devLoginBuilt) return kDevLoginRefused;
  o.devLogin = true;
  return "";
}

// One row per option: the command line, the help and the errors read it. An
// option sets a flag, takes its text, or is parsed by `take`.
struct OptionRow {
  const char* name;
  const char* alias;  // or null
  // Being null or not decides whether ParseArgs consumes a value for this option.
  const char* value;  // the value's placeholder in the help; null: takes none
  const char* need;   // what a missing or empty value lacks
  const char* help;
  // Each row sets one of `flag`, `text` and `take`. ParseArgs tries them in that order and calls
  // `take` without a null check, so a row with none of them would crash.
  bool Options::*flag = nullptr;
  std::string Options::*text = nullptr;
  // Returns what is wrong with the value, or "".
  std::string (*take)(Options& o, const std::string& value, bool devLoginBuilt) = nullptr;
};

// Usage prints the rows in this order.
const OptionRow kOptionRows[] = {
    {"--help", "-h", nullptr, nullptr, "show this help and exit", &Options::help},
    {"--version", nullptr, nullptr, nullptr, "show the version and exit", &Options::version},
    {"--scene", nullptr, "NAME", "a scene name", "start on scene NAME (default MainPageScene)", nullptr,
     &Options::scene},
    {"--seed", nullptr, "N", "a number", "seed the random draws for a reproducible run", nullptr, nullptr,
     TakeSeed},
    {"--data-dir", nullptr, "DIR", "a directory", "keep preferences, log and accounts in DIR", nullptr,
     &Options::dataDir},
    {"--window", nullptr, "WxH", "WIDTHxHEIGHT", "initial window size in pixels (default 540x960)", nullptr,
     nullptr, TakeWindow},
    {"--dev-login", nullptr, nullptr, nullptr, "skip the platform login (test builds only)", nullptr, nullptr,
     TakeDevLogin},
    {"--print-pref", nullptr, "KEY", "a key", "print the stored value of KEY and exit", nullptr,
     &Options::printPref},
    {"--replay", nullptr, "CODE", "a share code", "open the replay of the game a share code holds", nullptr,
     &Options::replay},
    {"--verbose", nullptr, nullptr, nullptr, "show every diagnostic line on the terminal, not only problems",
     &Options::verbose},
};

// Names must match in full; abbreviations are not recognized. The result points into the static
// table and stays valid.
const OptionRow* FindOption(const std::string& arg) {
  for (const OptionRow& row : kOptionRows)
    if (arg == row.name || (row.alias && arg == row.alias)) return &row;
  return nullptr;
}

}  // namespace

// Stops at the first error, leaving the options read so far in the result. A repeated option
// overrides its earlier value.
ParseResult ParseArgs(const std::vector<std::string>& args, bool devLoginBuilt) {
  ParseResult r;
  for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> value;  // given as --name=value
    // Splits at the first '=', so "--data-dir=/a=b" gives "/a=b". Short forms are not split:
    // "-h=x" is looked up whole and is unknown.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const OptionRow* row = FindOption(arg);
    if (!row) {
      // Quotes the argument as typed, since `arg` has lost its "=value" part by now.
      r.error = "unknown argument: " + args[i];
    } else if (!row->value && value) {
      r.error = arg + " takes no value";
    } else if (row->value && !value && i + 1 >= args.size()) {
      r.error = arg + " needs " + row->need;
    } else {
      // The branch above has made sure that a next argument exists. It is taken whatever it looks
      // like: "--scene --verbose" asks for a scene named "--verbose".
      if (row->value && !value) value = args[++i];
      Options& o = r.options;
      // "--seed=" and an empty next argument count as a missing value, so the setters below never
      // see an empty one for an option that needs it.
      if (row->value && value->empty())
        r.error = arg + " needs " + row->need;
      else if (row->flag)
        o.*row->flag = true;
      else if (row->text)
        o.*row->text = *value;
      else
        r.error = row->take(o, value.value_or(""), devLoginBuilt);
    }
  }
  return r;
}

std::string Usage(const std::string& program) {
  std::string out = "Usage: " + program + " [options]\n";
  for (const OptionRow& row : kOptionRows) {
    std::string left = std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
    // Pads to a column of 19, or leaves one space after a longer name: "--seed N" has 8 characters
    // and gets 11 spaces.
    left.resize(std::max<size_t>(left.size() + 1, 19), ' ');
    out += "  " + left + row.help + "\n";
  }
  return out;
}

EnvLookup ProcessEnv() {
  // The value is copied because a later change to the environment may invalidate what getenv
  // returned.
  return [](const std::string& name) -> std::optional<std::string> {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
  };
}

std::string ResolveDataDir(const std::string& cliDir, const EnvLookup& env) {
  if (!cliDir.empty()) return cliDir;
  // Folds unset and empty into "", so one test covers both.
  auto get = [&](const char* name) {
    auto v = env(name);
    return v ? *v : std::string();
  };
  // Used as given, even when relative, unlike the XDG value below: "/x" there gives "/x/zorvat",
  // while "x" is skipped and HOME is tried.
  if (auto d = get("ZORVAT_DATA_DIR"); !d.empty()) return d;
  // XDG says a relative value is invalid and must be ignored.
  if (auto x = get("XDG_DATA_HOME"); !x.empty() && x[0] == '/') return x + "/zorvat";
  std::string home = get("HOME");
  if (home.empty()) {
    // The password database is asked only when HOME is unset or empty.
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
  // `ec` is set again by is_directory, so the message covers a failure of either call. A plain
  // file at that path leaves it clear and is reported as "not a directory".
  if (ec || !fs::is_directory(dir, ec)) {
    error = "cannot create data directory " + dir + ": " +
            (ec ? ec.message() : std::string("not a directory"));
    return false;
  }
  // Permission bits alone do not tell (root, read-only mounts): try it.
  const std::string probe = dir + "/.zorvat-write-check-" + std::to_string(::getpid());
  // O_EXCL refuses a name that already exists, so no present file is opened or changed. The
  // process id keeps two games starting together from colliding; this check runs before the lock
  // is taken.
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
  // The error_code overloads keep a failed lookup from throwing; such a candidate is passed over.
  std::error_code ec;
  if (!dataDir.empty()) {
    fs::path own = fs::path(dataDir) / "settings.json";
    // Looked at, never opened: a FIFO there must not block the start.
    const fs::file_status st = fs::status(own, ec);
    if (fs::is_regular_file(st)) return own.string();
    // A missing file is normal and stays silent. Anything else of that name is logged, and the
    // search goes on to the shipped settings.
    if (fs::exists(st))
      eng::log::Error("settings " + own.string() + " is not a regular file; ignored");
  }
  if (exeDir.empty()) return "";
  const fs::path base(exeDir);
  for (const fs::path& p : {base / "config" / "settings.json", base / ".." / "config" / "settings.json",
                            base / ZORVAT_SHARE_FROM_BIN / "settings.json"}) {
    // The first regular file wins. From "/usr/bin" the default installed candidate normalizes to
    // "/usr/share/zorvat/settings.json"; this works on the text alone and resolves no links.
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return "";
}

}  // namespace zorvat::app
