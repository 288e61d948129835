// The player's data directory and files are readable by the player alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/options.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "platform/account_desktop.h"

namespace zorvat::testing {
namespace {

namespace fs = std::filesystem;

// Gives the permission bits without the file type. If stat fails, the test is marked failed and
// the zeroed struct yields 0.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

class FileModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old = ::umask(022);  // the usual umask, under which the defaults were 0755 and 0644
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char tmpl[] = "/tmp/zorvat-modes-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override {
    // The log may still point into root, so it is turned away before the directory is removed.
    eng::log::SetFile("");
    ::umask(old);
    fs::remove_all(root);
  }
  mode_t old = 022;
  fs::path root;
};

TEST_F(FileModesTest, DataDirectoryAndEveryFileInItArePrivate) {
  const fs::path dir = root / "share" / "zorvat";
  std::string error;
  // Neither share nor zorvat exists yet, so EnsureDir has to create both levels. A plain mkdir
  // with 0777 would give 0755 under this umask.
  ASSERT_TRUE(app::EnsureDir(dir.string(), error)) << error;
  EXPECT_EQ(ModeOf(dir), 0700u);

  eng::Engine engine;
  {
    eng::Prefs store;
    ASSERT_TRUE(store.Open((dir / "prefs.sqlite3").string()));
    store.SetInt("BS1", 7);
  }
  eng::log::SetFile((dir / "zorvat.log").string());
  eng::log::Info("a line");
  Config cfg;
  cfg.dataDir = dir.string();
  auto accounts = platform::MakeDesktopAccountService(cfg);
  accounts->Logout(nullptr);  // writes the record

  for (const char* name : {"prefs.sqlite3", "zorvat.log", "account.json"}) {
    ASSERT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(ModeOf(dir / name), 0600u) << name;
  }
  // Also covers files the list above does not name. The mask looks at group and other bits alone:
  // 0600 gives 0, while 0644 would give 044.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(ModeOf(entry.path()) & 0077, 0u) << entry.path() << " is open to others";
}

TEST_F(FileModesTest, ADirectoryThePlayerMadeKeepsItsMode) {
  // 0750 differs from the 0700 EnsureDir gives a new directory, so tightening an existing one
  // would show. It is set with chmod because the umask does not apply there.
  const fs::path dir = root / "mine";
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0750);
  std::string error;
  ASSERT_TRUE(app::EnsureDir(dir.string(), error)) << error;
  EXPECT_EQ(ModeOf(dir), 0750u);
}

}  // namespace
}  // namespace zorvat::testing
