/*
 * Checks that a data directory can be held by one DataDirLock at a time, and that the text shown
 * to a second game stays useful and short. The lock lasts as long as its object, so the tests use
 * scopes to stand for games starting and ending.
 */
#include "app/data_dir_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace zorvat::app {
namespace {
namespace fs = std::filesystem;
using Result = DataDirLock::Result;

TEST(DataDirLockTest, OneGameAtATimeHoldsADataDirectory) {
  const fs::path dir = fs::temp_directory_path() / ("zorvat-lock-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "other");
  std::string why;
  {
    DataDirLock first;
    ASSERT_EQ(first.Take(dir.string(), why), Result::kTaken) << why;
    EXPECT_EQ(first.Take(dir.string(), why), Result::kTaken) << "taking it again is a no-op";
    DataDirLock second, beside;
    // Both objects live in one process and must still conflict; plain fcntl record locks belong to
    // the process and would let this one succeed.
    EXPECT_EQ(second.Take(dir.string(), why), Result::kHeld);
    EXPECT_EQ(beside.Take((dir / "other").string(), why), Result::kTaken);
  }
  DataDirLock after;  // the first game has ended
  EXPECT_EQ(after.Take(dir.string(), why), Result::kTaken);
  EXPECT_TRUE(fs::is_regular_file(dir / "zorvat.lock"));
  EXPECT_EQ(fs::status(dir / "zorvat.lock").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Earlier calls may have left text in why, which would blur the check below.
  why.clear();
  DataDirLock nowhere;
  EXPECT_EQ(nowhere.Take((dir / "missing").string(), why), Result::kUnavailable);
  EXPECT_NE(why.find("zorvat.lock"), std::string::npos) << why;
  fs::remove_all(dir);
}

TEST(DataDirLockTest, TheMessageNamesTheDirectoryAndHowToStartAnother) {
  const std::string text = AlreadyRunningText("/home/ren/.local/share/zorvat");
  EXPECT_NE(text.find("/home/ren/.local/share/zorvat"), std::string::npos);
  EXPECT_NE(text.find("--data-dir"), std::string::npos);
  // A long path keeps its end, cut between characters.
  std::string deep = "/数据";
  // The path comes to 431 bytes (7 + 60 * 7 + 4), so showing it whole would break the size bound
  // below.
  for (int i = 0; i < 60; ++i) deep += "/目录";
  deep += "/end";
  const std::string cut = AlreadyRunningText(deep);
  EXPECT_NE(cut.find("…"), std::string::npos);
  EXPECT_NE(cut.find("/目录/end"), std::string::npos);
  EXPECT_EQ(cut.find("/数据"), std::string::npos);
  EXPECT_LT(cut.size(), text.size() + 140);
}

}  // namespace
}  // namespace zorvat::app
