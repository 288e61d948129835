/*
 * Runs the program's real entry point, RunMain, with made-up command lines and checks its exit
 * status, its output and the files it leaves. Each test has a data directory of its own under the
 * temporary directory. Starts that end by themselves are called directly, those that reach the
 * game loop are closed from a second thread once the log reports a first frame, and those that
 * need an ordinary user's rights run in a forked child. Environment variables belong to the whole
 * process, so tests that change them have to put them back.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/run.h"
#include "engine/prefs.h"

namespace zorvat::app {
namespace {
namespace fs = std::filesystem;

int Start(std::vector<std::string> args) {
  args.insert(args.begin(), "zorvat");
  // Pointers are taken only after the program name has been inserted, since the insertion may move
  // the strings. The closing null follows the argv convention and is not counted in the size
  // passed on.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return RunMain(int(args.size()), argv.data());
}

std::string ReadFile(const fs::path& p) {
  // A file that cannot be opened reads as an empty string, which lets Log be polled before the log
  // file exists.
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time apart. Anything left there by
    // an earlier process with the same id is removed first.
    dir = fs::temp_directory_path() /
          ("zorvat-run-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ::unsetenv("ZORVAT_CLOUD_APP_SECRET");
    ::unsetenv("ZORVAT_ACCOUNT_CLIENT_TOKEN");
  }
  std::string Log() const { return ReadFile(dir / "data" / "zorvat.log"); }

  // Runs the game until its first frame is drawn, then closes the window.
  int RunToFirstFrame(std::vector<std::string> args) {
    // Start blocks this thread until the game ends, so the waiting and the closing need another
    // one; the atomic flag is all they share.
    std::atomic<bool> done{false};
    std::thread closer([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!done && std::chrono::steady_clock::now() < until) {
        if (Log().find("first frame") != std::string::npos) {
          // Sent again every 50 milliseconds until Start has returned, so closing does not hang on
          // a single event.
          SDL_Event e{};
          e.type = SDL_QUIT;
          SDL_PushEvent(&e);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    // The directory appended here is the one Log reads, so the closer watches the log of this very
    // run.
    args.insert(args.end(), {"--data-dir", (dir / "data").string()});
    int status = Start(args);
    // Set before the join, or the closer would go on polling until its 20 seconds are over.
    done = true;
    closer.join();
    return status;
  }
  fs::path dir;
};

TEST_F(RunTest, InformationalAndBadCommandLines) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Start({"--version"}), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(ZORVAT_VERSION), std::string::npos);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Start({"--help"}), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("--scene"), std::string::npos);
  ::testing::internal::CaptureStderr();
  // A bad value gives status 2, apart from the 1 of a start that fails later, and the message
  // names the option.
  EXPECT_EQ(Start({"--window", "huge"}), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("--window"), std::string::npos);
}

TEST_F(RunTest, UnusableDataDirectoryStopsTheStart) {
  // A plain file stands where the parent directory should be. Creating a directory below it fails
  // for every user, root included.
  std::ofstream(dir / "file") << "x";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Start({"--data-dir", (dir / "file" / "data").string()}), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot create data directory"), std::string::npos);
}

TEST_F(RunTest, PrintPrefReadsTheStoreWithoutADisplay) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  // With a driver that does not exist, any attempt to open a display would fail, so success shows
  // that none was made.
  const std::string data = (dir / "data").string();
  ::testing::internal::CaptureStdout();
  // Nothing has been stored yet, and a missing key prints as 0.
  EXPECT_EQ(Start({"--data-dir", data, "--print-pref", "BS1"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0\n");
  {
    // The inner scope closes the store before the program opens it.
    eng::Prefs p;
    ASSERT_TRUE(p.Open(data + "/prefs.sqlite3"));
    p.SetInt("BS1", 17);
    p.SetInt("BS3", -4);
  }
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Start({"--data-dir", data, "--print-pref", "BS1"}), 0);
  EXPECT_EQ(Start({"--data-dir", data, "--print-pref", "BS3"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "17\n-4\n");
}

// Another program's transaction on the store outlasting the first wait.
TEST_F(RunTest, PrintPrefWaitsForALockedStoreAndReadsWhatWasCommitted) {
  const std::string data = (dir / "data").string();
  {
    fs::create_directories(data);
    eng::Prefs p;
    ASSERT_TRUE(p.Open(data + "/prefs.sqlite3"));
    p.SetInt("BS1", 3);
  }
  sqlite3* other = nullptr;
  sqlite3_open((data + "/prefs.sqlite3").c_str(), &other);
  // The transaction stays open with 9 written but not committed, so the store is locked when the
  // program starts.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 9 WHERE key = 'BS1'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  std::thread commit([&] {
    // Long enough to outlast the program's first wait; the message about waiting, expected below,
    // shows that it did.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = Start({"--data-dir", data, "--print-pref", "BS1"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The thread uses the connection, so it has to finish before the connection is closed.
  commit.join();
  sqlite3_close(other);
  EXPECT_EQ(status, 0) << err;
  // 9 and not the earlier 3: the value was read after the commit.
  EXPECT_EQ(out, "9\n");
  EXPECT_NE(err.find("locked by another program; waiting"), std::string::npos) << err;
  // A locked store must not be mistaken for a damaged one and set aside.
  EXPECT_FALSE(fs::exists(data + "/prefs.sqlite3.corrupt"));
}

TEST_F(RunTest, PrintPrefOnADamagedStoreFailsAndChangesNothing) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  // A valid store begins with "SQLite format 3"; this one differs in the digit and goes on with
  // filler.
  const std::string garbage = "SQLite format 2\n" + std::string(4000, '\x5a');
  std::ofstream(data / "prefs.sqlite3", std::ios::binary) << garbage;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = Start({"--data-dir", data.string(), "--print-pref", "BS1"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("damaged"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(data / "prefs.sqlite3"), garbage);
  // The damaged store itself is the one entry allowed.
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(data)) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1u) << "nothing moved aside, no log written";
}

// Runs RunMain in a child as an ordinary user (root ignores permission
// bits); returns its exit status and standard error.
std::pair<int, std::string> RunAsUser(std::vector<std::string> args) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return {-1, "pipe"};
  pid_t pid = ::fork();
  // The child sends its standard error into the pipe and leaves through _exit, which skips the
  // exit handlers and buffers copied from the test program.
  if (pid == 0) {
    ::alarm(20);  // a start that was not refused would run on
    ::dup2(pipeFd[1], 2);
    ::close(pipeFd[0]);
    // The group goes first, because after giving up the root user the process may no longer change
    // it. Status 99 means that the change of user failed.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(Start(std::move(args)));
  }
  ::close(pipeFd[1]);
  std::string err;
  char buf[4096];
  // Reads until every write end is closed, which is why the parent closed its own above. Waiting
  // for the child first could block both sides once the pipe was full.
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal is reported as 128 plus its number, so the alarm, signal 14, gives
  // 142.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

TEST_F(RunTest, DataDirectoryWithoutWriteOrSearchPermissionStopsTheStartNamingIt) {
  // The child runs as another user and must be able to pass through this directory; otherwise the
  // start would fail here and not at the directory under test.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  // 0555 takes away writing, 0666 takes away searching, without which files inside cannot be
  // reached even though the directory may be written to.
  for (auto [name, mode] : {std::pair{"readonly", 0555}, std::pair{"nosearch", 0666}}) {
    SCOPED_TRACE(name);
    const fs::path data = dir / name;
    fs::create_directories(data);
    ::chmod(data.c_str(), mode_t(mode));
    auto [status, err] = RunAsUser({"--data-dir", data.string()});
    ASSERT_NE(status, 99) << "cannot become an ordinary user";
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("data directory " + data.string()), std::string::npos) << err;
    // A store that cannot be reached must not be treated as a damaged one. The mode is restored
    // next so that TearDown can empty the directory.
    EXPECT_EQ(err.find("moved aside"), std::string::npos) << err;
    ::chmod(data.c_str(), 0755);
  }
}

TEST_F(RunTest, ControlCharactersFromTheCommandLineCannotForgeLogLines) {
  const std::string forged = "2026-01-01 00:00:00 [INFO] forged";
  ::testing::internal::CaptureStderr();
  // The scene name carries a line break followed by text that looks like a log entry, and an
  // escape sequence for terminals.
  EXPECT_EQ(RunToFirstFrame({"--scene", "X\n" + forged + "\x1b[2J"}), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  for (const std::string& text : {Log(), err}) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // With position 0 rfind matches only at the start of the line, so the text may still appear
      // inside a quoted name.
      EXPECT_NE(line.rfind(forged, 0), 0u) << line;
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
  }
  // The name is logged in full but escaped: the line break as a backslash and n, the escape
  // character as \x1B.
  EXPECT_NE(Log().find("unknown scene \"X\\n" + forged + "\\x1B[2J\""), std::string::npos) << Log();
}

TEST_F(RunTest, NoDisplayIsExplained) {
  const char* display = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv may not stay valid once the variable is changed.
  std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  // Unset is the real case: SDL would quietly fall back to drawing off-screen.
  for (const char* driver : {"x11", ""}) {
    // The empty string stands for a variable that is not set at all.
    if (*driver)
      ::setenv("SDL_VIDEODRIVER", driver, 1);
    else
      ::unsetenv("SDL_VIDEODRIVER");
    ::testing::internal::CaptureStderr();
    int status = Start({"--data-dir", (dir / "data").string()});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << "driver '" << driver << "'";
    EXPECT_NE(err.find("no display: set DISPLAY or run under Xvfb"), std::string::npos) << err;
  }
  ::unsetenv("SDL_VIDEODRIVER");
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_NE(Log().find("no display"), std::string::npos) << "also in the log file";
}

TEST_F(RunTest, NoChineseFontNamesThePackage) {
  // A fontconfig that knows no fonts at all.
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig><cachedir>" << dir.string()
                                    << "</cachedir></fontconfig>";
  const char* old = std::getenv("FONTCONFIG_FILE");
  // Kept as a copy and put back before the checks, so the tests that follow find their fonts
  // again.
  std::string saved = old ? old : "";
  ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  ::testing::internal::CaptureStderr();
  int status = Start({"--data-dir", (dir / "data").string()});
  std::string err = ::testing::internal::GetCapturedStderr();
  if (old) ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  else ::unsetenv("FONTCONFIG_FILE");
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("fonts-noto-cjk"), std::string::npos) << err;
}

TEST_F(RunTest, UnknownSceneFallsBackToTheMainPage) {
  ::testing::internal::CaptureStderr();
  // Status 0: an unknown scene does not stop the start, and the game still ends normally when
  // closed.
  EXPECT_EQ(RunToFirstFrame({"--scene", "NoSuchScene", "--seed", "3"}), 0);
  ::testing::internal::GetCapturedStderr();
  std::string log = Log();
  EXPECT_NE(log.find("unknown scene \"NoSuchScene\"; starting on MainPageScene"), std::string::npos) << log;
  EXPECT_NE(log.find("first frame after"), std::string::npos);
  EXPECT_NE(log.find("zorvat stopped"), std::string::npos);
}

TEST_F(RunTest, SecretsStayOutOfTheLog) {
  const std::string envSecret = "cloudSecretFromEnv-5fa1c0", envToken = "clientTokenFromEnv-99be";
  const std::string fileSecret = "cloudSecretInBrokenFile-7d21";
  ::setenv("ZORVAT_CLOUD_APP_SECRET", envSecret.c_str(), 1);
  ::setenv("ZORVAT_ACCOUNT_CLIENT_TOKEN", envToken.c_str(), 1);
  // The directory is made by hand because the settings file has to be there before the game
  // starts.
  fs::create_directories(dir / "data");
  // Broken on purpose: a parser message would quote the secret.
  std::ofstream(dir / "data" / "settings.json") << "{\"cloudAppSecret\": \"" << fileSecret << "\" \"x\"";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunToFirstFrame({"--scene", "NormalModeScene"}), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string log = Log();
  // Shows that the broken file was noticed; without this the search for its secret could succeed
  // simply because the file was never read.
  EXPECT_NE(log.find("settings"), std::string::npos) << "the bad file is reported";
  for (const std::string& s : {envSecret, envToken, fileSecret}) {
    EXPECT_EQ(log.find(s), std::string::npos) << s;
    EXPECT_EQ(err.find(s), std::string::npos) << s;
  }
}

}  // namespace
}  // namespace zorvat::app
