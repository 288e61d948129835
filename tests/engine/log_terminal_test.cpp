// What the terminal shows beside the log file: problems in plain words and
// where the file is; with verbose, every line as the file has it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log.h"

namespace eng {
namespace {

// Both outputs end up as text a test can compare: the sink appends everything meant for the
// terminal to one string, and each test logs to a file named after itself.
class LogTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = std::filesystem::temp_directory_path() /
           ("zorvat-log-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    // Removed before the log opens it, so lines left by an earlier run cannot be in what File()
    // returns.
    std::filesystem::remove(path);
    log::SetTerminalSink([this](const std::string& s) { terminal += s; });
    log::SetFile(path.string());
  }
  void TearDown() override {
    log::SetFile("");
    // The sink holds this fixture's address, so it has to go before the fixture does; a later log
    // line would otherwise append to a destroyed string.
    log::SetTerminalSink(nullptr);
    log::SetVerbose(false);
    std::filesystem::remove(path);
  }
  // The file's lines without their time stamps.
  std::string File() const {
    std::ifstream in(path);
    // "<stamp> [INFO] x" becomes "[INFO] x", since the cut is one past the space before the
    // bracket. A line without " [" stays whole, because npos + 1 wraps to 0.
    std::string line, out;
    while (std::getline(in, line)) out += line.substr(line.find(" [") + 1) + "\n";
    return out;
  }
  // Every kind of line once, as the game writes them.
  static void WriteEveryKind() {
    log::Info("renderer: software");
    log::Error("no audio device: none; playing without sound");
    // kAlways brings an info line to the terminal without verbose, where the plain info line above
    // stays in the file.
    log::Info("preference store p is locked by another program; waiting up to 9.0 s more", log::Terminal::kAlways);
    // kVerbose does the reverse: an error that the default terminal leaves out but the file still
    // gets.
    log::Error("查询排行榜出错了", log::Terminal::kVerbose);
    log::Tell("the ranking could not be loaded: connection refused");
    log::Error("cannot open preference store p (busy); using defaults, nothing will be saved");
  }
  std::filesystem::path path;
  std::string terminal;
};

TEST_F(LogTerminalTest, ByDefaultOnlyProblemsInPlainWordsAndWhereTheLogIs) {
  log::Capture cap;
  WriteEveryKind();
  // The line naming the log follows the first problem and is not repeated for the later ones.
  EXPECT_EQ(terminal,
            "zorvat: error: no audio device: none; playing without sound\n"
            "zorvat: the full log is in " + path.string() + "\n"
            "zorvat: preference store p is locked by another program; waiting up to 9.0 s more\n"
            "zorvat: the ranking could not be loaded: connection refused\n"
            "zorvat: error: cannot open preference store p (busy); using defaults, nothing will be saved\n");
  // The file (and a test's capture) hold every line but the terminal's own.
  const std::string file =
      "[INFO] renderer: software\n"
      "[ERROR] no audio device: none; playing without sound\n"
      "[INFO] preference store p is locked by another program; waiting up to 9.0 s more\n"
      "[ERROR] 查询排行榜出错了\n"
      "[ERROR] cannot open preference store p (busy); using defaults, nothing will be saved\n";
  EXPECT_EQ(File(), file);
  // Six calls give five lines, as Tell writes to the terminal alone.
  EXPECT_EQ(cap.lines().size(), 5u);
  EXPECT_FALSE(cap.Contains("connection refused"));
}

TEST_F(LogTerminalTest, VerboseShowsTheFilesLinesAndThePlainOnes) {
  log::SetVerbose(true);
  WriteEveryKind();
  std::istringstream lines(terminal);
  std::string line, seen;
  // rfind from position 0 can match only at the start, so it is a prefix test: plain lines are
  // kept whole, the others lose their stamp.
  while (std::getline(lines, line))
    seen += (line.rfind("zorvat: ", 0) == 0 ? line : line.substr(line.find(" [") + 1)) + "\n";
  EXPECT_EQ(seen,
            "[INFO] renderer: software\n"
            "[ERROR] no audio device: none; playing without sound\n"
            "[INFO] preference store p is locked by another program; waiting up to 9.0 s more\n"
            "[ERROR] 查询排行榜出错了\n"
            "zorvat: the ranking could not be loaded: connection refused\n"
            "[ERROR] cannot open preference store p (busy); using defaults, nothing will be saved\n");
}

TEST_F(LogTerminalTest, AQuietTerminalStaysQuietAndOutsideTextCannotForgeALine) {
  log::SetStderr(false);
  WriteEveryKind();
  log::SetStderr(true);
  // With stderr off even the kAlways line and Tell are dropped, and the line naming the log is not
  // used up: it still follows the Tell below.
  EXPECT_EQ(terminal, "");
  log::Tell("reason: \x1b[2Jbad\nzorvat: error: forged");
  EXPECT_EQ(terminal, "zorvat: reason: \\x1B[2Jbad\\nzorvat: error: forged\n"
                      "zorvat: the full log is in " + path.string() + "\n");
}

}  // namespace
}  // namespace eng
