/*
 * Checks what the game settles before it starts: the command line, the help text, the data
 * directory and the settings file to read. ParseArgs and Usage are tested on plain values, and
 * ResolveDataDir gets its environment from FakeEnv, so the real one plays no part. The directory
 * and settings tests use real files under TempDir, which gives each test a fresh folder and
 * removes it afterwards. Failures come back as text, and the exact wording is checked where a user
 * would need it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>

#include "app/options.h"
#include "engine/log.h"

namespace zorvat::app {
namespace {
namespace fs = std::filesystem;

struct ArgsCase {
  std::vector<std::string> args;
  std::string scene;
  // Empty means that no seed was given, which is not the same as seed 0.
  std::optional<uint64_t> seed;
  std::string dataDir;
  int w, h;
  bool devLogin;
};

TEST(ParseArgs, AcceptsEveryOption) {
  // Values are accepted after a space or an equals sign, and the window size with a small or a
  // capital x. Each row also states the defaults of the options it leaves out, so an option that
  // disturbs another one is caught.
  const ArgsCase cases[] = {
      {{}, "MainPageScene", std::nullopt, "", 540, 960, false},
      {{"--scene", "NormalModeScene"}, "NormalModeScene", std::nullopt, "", 540, 960, false},
      {{"--scene=ChessModeScene"}, "ChessModeScene", std::nullopt, "", 540, 960, false},
      {{"--seed", "42"}, "MainPageScene", 42, "", 540, 960, false},
      {{"--seed=18446744073709551615"}, "MainPageScene", UINT64_MAX, "", 540, 960, false},
      {{"--data-dir", "/tmp/z d"}, "MainPageScene", std::nullopt, "/tmp/z d", 540, 960, false},
      {{"--window", "1080x1920"}, "MainPageScene", std::nullopt, "", 1080, 1920, false},
      {{"--window=300X400"}, "MainPageScene", std::nullopt, "", 300, 400, false},
      {{"--dev-login", "--scene", "EndlessModeScene", "--seed", "0"}, "EndlessModeScene", 0, "", 540, 960,
       true},
      // A later option wins, as with most tools.
      {{"--scene", "A", "--scene", "B"}, "B", std::nullopt, "", 540, 960, false},
  };
  for (const ArgsCase& c : cases) {
    // The second argument allows --dev-login, so these rows pass whatever way the tests were
    // built.
    ParseResult r = ParseArgs(c.args, true);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.scene, c.scene);
    EXPECT_EQ(r.options.seed, c.seed);
    EXPECT_EQ(r.options.dataDir, c.dataDir);
    EXPECT_EQ(r.options.windowWidth, c.w);
    EXPECT_EQ(r.options.windowHeight, c.h);
    EXPECT_EQ(r.options.devLogin, c.devLogin);
    EXPECT_FALSE(r.options.help);
    EXPECT_FALSE(r.options.version);
  }
}

TEST(ParseArgs, DevLoginIsRefusedOutsideTestBuilds) {
  for (auto args : {std::vector<std::string>{"--dev-login"},
                    std::vector<std::string>{"--scene", "EndlessModeScene", "--dev-login"}}) {
    ParseResult r = ParseArgs(args, false);
    // The refusal is the same wherever the flag stands, even after a valid option, and the flag
    // must stay off in the options too.
    EXPECT_EQ(r.error, kDevLoginRefused);
    EXPECT_FALSE(r.options.devLogin);
  }
  EXPECT_EQ(ParseArgs({"--dev-login"}, true).error, "");
  // This build says which it is, as its configuration asked.
  EXPECT_EQ(ParseArgs({"--dev-login"}).error.empty(), kDevLoginBuilt);
}

TEST(ParseArgs, FlagsAndPrintPref) {
  EXPECT_TRUE(ParseArgs({"--help"}).options.help);
  EXPECT_TRUE(ParseArgs({"-h"}).options.help);
  EXPECT_TRUE(ParseArgs({"--version"}).options.version);
  EXPECT_EQ(ParseArgs({"--print-pref", "BS1"}).options.printPref, "BS1");
  EXPECT_FALSE(ParseArgs({}).options.verbose);
  EXPECT_TRUE(ParseArgs({"--verbose", "--scene", "NormalModeScene"}).options.verbose);
  EXPECT_EQ(ParseArgs({"--verbose=1"}).error, "--verbose takes no value");
  // A code is taken as it is; it is checked where it is opened.
  EXPECT_EQ(ParseArgs({"--replay", "B1xyz_-"}).options.replay, "B1xyz_-");
  EXPECT_EQ(ParseArgs({"--replay=B1"}).options.replay, "B1");
  EXPECT_EQ(ParseArgs({}).options.replay, "");
  EXPECT_EQ(ParseArgs({"--replay"}).error, "--replay needs a share code");
}

TEST(ParseArgs, RejectsBadInput) {
  // The 20-digit seed is above the largest 64-bit value, 18446744073709551615, and must be
  // refused, not wrapped round. In "99x960" the width is one below the minimum of 100, and 20000
  // is above the maximum of 16384. An empty value counts as a missing one.
  const std::vector<std::string> bad[] = {
      {"--scene"},          {"--scene", ""},     {"--seed"},          {"--seed", "-1"},
      {"--seed", "12abc"},  {"--seed", "+3"},    {"--seed", ""},      {"--seed", "99999999999999999999"},
      {"--window", "540"},  {"--window", "0x0"}, {"--window", "99x960"}, {"--window", "540x-960"},
      {"--window", "x960"}, {"--window", "20000x960"}, {"--data-dir"}, {"--data-dir="},
      {"--bogus"},          {"stray"},           {"--help=yes"},      {"--print-pref"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_NE(ParseArgs(args).error, "");
  }
  // The errors name the option and what it lacks.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } said[] = {
      {{"--scene"}, "--scene needs a scene name"},
      {{"--data-dir="}, "--data-dir needs a directory"},
      {{"--seed", "x"}, "--seed: not a non-negative integer: x"},
      {{"--window=9x9"}, "--window: expected WIDTHxHEIGHT (100..16384 each), got 9x9"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--seed", "1", "stray"}, "unknown argument: stray"},
  };
  // The whole text is compared. The last row shows that a valid option in front does not hide a
  // stray word after it.
  for (const auto& c : said) EXPECT_EQ(ParseArgs(c.args).error, c.error);
}

TEST(Usage, OneAlignedLinePerOption) {
  const std::string u = Usage("zorvat");
  // rfind with position 0 finds the text only at the very start.
  EXPECT_EQ(u.rfind("Usage: zorvat [options]\n", 0), 0u);
  // The newlines at both ends pin the whole line, spaces included. In both lines checked here the
  // description starts after 21 characters, which is what keeps the column straight.
  EXPECT_NE(u.find("\n  --scene NAME       start on scene NAME (default MainPageScene)\n"), std::string::npos) << u;
  EXPECT_NE(u.find("\n  --print-pref KEY   print the stored value of KEY and exit\n"), std::string::npos) << u;
}

TEST(Usage, NamesEveryOption) {
  std::string u = Usage("zorvat");
  // The list is kept by hand, so a new option is covered only once it is added here.
  for (const char* opt : {"--help", "--version", "--scene", "--seed", "--data-dir", "--window",
                          "--dev-login", "--print-pref", "--verbose", "--replay"})
    EXPECT_NE(u.find(opt), std::string::npos) << opt;
}

// The returned function owns a copy of the map, so it may outlive the argument. A name that is not
// in the map gives nullopt, while one set to "" gives an empty string; ResolveDataDir is tested
// with both.
EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ResolveDataDir, FollowsThePrecedence) {
  struct Case {
    std::string cli;
    std::map<std::string, std::string> env;
    std::string want;
  };
  // The first usable source wins: command line, ZORVAT_DATA_DIR, XDG_DATA_HOME, then HOME. The
  // first two are used exactly as given, while "/x" from XDG_DATA_HOME becomes "/x/zorvat".
  const Case cases[] = {
      {"/cli", {{"ZORVAT_DATA_DIR", "/z"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/cli"},
      {"", {{"ZORVAT_DATA_DIR", "/z"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/z"},
      {"", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/zorvat"},
      {"", {{"HOME", "/h"}}, "/h/.local/share/zorvat"},
      // Empty values count as unset; a relative XDG_DATA_HOME is invalid.
      {"", {{"ZORVAT_DATA_DIR", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/zorvat"},
      {"", {{"XDG_DATA_HOME", "rel/dir"}, {"HOME", "/h"}}, "/h/.local/share/zorvat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDataDir(c.cli, FakeEnv(c.env)), c.want) << c.want;
  }
}

// Gives each test an empty directory. The process id and the test's name are part of the path, so
// tests running side by side do not share one.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zorvat-app-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that broke off may have left a directory with the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Makes the parent directories first, so a test can write straight to a path such as
  // config/settings.json.
  void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  fs::path dir;
};

using EnsureDirTest = TempDir;

TEST_F(EnsureDirTest, CreatesNestedDirectories) {
  std::string err;
  fs::path nested = dir / "a" / "b" / "zorvat";
  ASSERT_TRUE(EnsureDir(nested.string(), err)) << err;
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(EnsureDir(nested.string(), err)) << "an existing directory is fine";
}

TEST_F(EnsureDirTest, ReportsAFileInTheWay) {
  Write(dir / "file", "x");
  std::string err;
  // A path that exists but is a file is no success, and the message has to say which path it was.
  EXPECT_FALSE(EnsureDir((dir / "file").string(), err));
  EXPECT_NE(err.find((dir / "file").string()), std::string::npos) << err;
  // Cleared so that the next check sees only what the next call wrote.
  err.clear();
  EXPECT_FALSE(EnsureDir((dir / "file" / "sub").string(), err));
  EXPECT_NE(err, "");
  err.clear();
  // An empty path is an error and does not stand for the current directory.
  EXPECT_FALSE(EnsureDir("", err));
  EXPECT_NE(err, "");
}

using SettingsPathTest = TempDir;

// The files are added from the least to the most preferred and none is taken away, so each step
// shows the new one winning over those already there.
TEST_F(SettingsPathTest, PrefersTheDataDirThenTheShippedFile) {
  fs::path data = dir / "data", exe = dir / "build";
  fs::create_directories(data);
  fs::create_directories(exe);
  // With no settings file in any of the places, the answer is an empty path and not an error.
  EXPECT_EQ(SettingsPath(data.string(), exe.string()), "");

  Write(dir / "config" / "settings.json", "{}");  // source tree: one level above the build
  EXPECT_EQ(SettingsPath(data.string(), exe.string()), (dir / "config" / "settings.json").string());

  Write(exe / "config" / "settings.json", "{}");  // beside the binary
  EXPECT_EQ(SettingsPath(data.string(), exe.string()), (exe / "config" / "settings.json").string());

  Write(data / "settings.json", "{}");
  EXPECT_EQ(SettingsPath(data.string(), exe.string()), (data / "settings.json").string());
}

// The player's settings.json that is no file is said and ignored, without
// ever being opened: the shipped settings are read instead.
TEST_F(SettingsPathTest, AnOwnSettingsFileThatIsADirectoryOrAFifoIsSaidAndIgnored) {
  fs::path data = dir / "data", exe = dir / "build";
  fs::create_directories(exe);
  Write(exe / "config" / "settings.json", "{}");
  // Each entry makes something other than a regular file at the path it is given. Opening a fifo
  // to read waits until someone writes, so code that opened it first would hang here.
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"directory", [](const fs::path& p) { fs::create_directories(p); }},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to a fifo",
       [](const fs::path& p) {
         ASSERT_EQ(::mkfifo((p.parent_path() / "pipe").c_str(), 0600), 0);
         // The target is relative to the link's own folder, where the fifo was just made. The link
         // has to be followed to find out that it does not lead to a regular file.
         fs::create_symlink("pipe", p);
       }},
  };
  eng::log::SetStderr(false);
  for (auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    // Clears what the last case made. A link is removed as a link, and a fifo is never opened.
    fs::remove_all(data);
    fs::create_directories(data);
    make(data / "settings.json");
    eng::log::Capture log;
    EXPECT_EQ(SettingsPath(data.string(), exe.string()), (exe / "config" / "settings.json").string());
    // One error line for each odd file, naming its path, even though a usable file was found
    // elsewhere.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, eng::log::Level::Error);
    EXPECT_NE(log.lines()[0].text.find((data / "settings.json").string() + " is not a regular file"),
              std::string::npos)
        << log.lines()[0].text;
  }
  // With the folder empty again, the same answer must come without a message: only something that
  // is there and unusable is worth a line.
  fs::remove_all(data);
  fs::create_directories(data);
  eng::log::Capture quiet;
  EXPECT_EQ(SettingsPath(data.string(), exe.string()), (exe / "config" / "settings.json").string());
  EXPECT_TRUE(quiet.lines().empty()) << "a missing file is nothing to say";
  eng::log::SetStderr(true);
}

// An installed game at any prefix: PREFIX/bin/zorvat reads PREFIX/share/zorvat/settings.json.
TEST_F(SettingsPathTest, FindsTheInstalledSettingsOfItsOwnPrefix) {
  fs::path data = dir / "data";
  fs::create_directories(data);
  // The prefixes differ in depth, so the path has to be worked out from the binary's folder and
  // cannot be a fixed list.
  for (const char* prefix : {"usr", "usr/local", "opt/zorvat", "home/games"}) {
    SCOPED_TRACE(prefix);
    fs::path bin = dir / prefix / "bin";
    fs::create_directories(bin);
    EXPECT_EQ(SettingsPath(data.string(), bin.string()), "") << "nothing shipped yet";
    fs::path shipped = dir / prefix / "share" / "zorvat" / "settings.json";
    Write(shipped, "{}");
    EXPECT_EQ(SettingsPath(data.string(), bin.string()), shipped.string()) << "a clean path, no bin/..";
    // Taken away so that each prefix is tested with its own file as the only one there.
    fs::remove(shipped);
  }
  Write(dir / "usr" / "share" / "zorvat" / "settings.json", "{}");
  Write(data / "settings.json", "{}");
  // Both files exist at this point, so this checks the order of choice and not merely that the
  // file is found.
  EXPECT_EQ(SettingsPath(data.string(), (dir / "usr" / "bin").string()), (data / "settings.json").string())
      << "the player's own settings win";
}

}  // namespace
}  // namespace zorvat::app
