/*
 * Runs the desktop account service over a temporary directory and checks what it answers, what it
 * stores in account.json and what it logs. Tests build a service, ask it for the current user or
 * work the login overlay, and then often build a second service over the same directory to play
 * the next run of the game. Answers come through callbacks on later engine steps, so the helpers
 * step the app before they look at a result. The last test puts the service under the real menu
 * and must hand back the process-wide accounts, identity and config when it ends.
 */
#include "support/game_app.h"
#include "platform/account_desktop.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <sstream>

#include "menu/menu_fixture.h"
#include "contract/scene_names.h"

namespace zorvat::testing {
namespace {

namespace fs = std::filesystem;
using platform::AccountError;
using platform::AccountUser;

// Goes into the config as the client token, so that tests can search the stored record, the
// captured log and a user's printed form for it. It must stay a text that could not turn up there
// by chance.
constexpr const char* kSecret = "Zk3TokenShouldNeverLeaveMemory0123456789";

// Binary mode keeps the bytes as written, so a damaged body can be compared exactly with what the
// test put there. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Accepts exactly 24 lower-case hex digits: "0123456789abcdef01234567" passes, while a capital
// letter or a 25th digit fails.
bool IsHexId(const std::string& s) {
  return s.size() == 24 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// gtest builds a new fixture for each test, so the directory, config and app below are not shared
// between tests. A test may change cfg before it calls Make().
class DesktopAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zorvat-account-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    cfg.dataDir = dir.string();
    cfg.nickname = "桌面玩家";
    cfg.accountClientToken = kSecret;
    app.engine().RegisterScene("Blank", [](eng::GameObject&) {});
    ASSERT_TRUE(app.Load("Blank"));
  }
  // Removes the tree whatever a test left there, including an account.json that is a non-empty
  // directory or a link.
  void TearDown() override { fs::remove_all(dir); }

  // Builds a service from the present cfg. Calling it again over the same directory is how the
  // tests play a restart. Building alone already deals with a damaged record, which the test of
  // several damaged records relies on.
  std::unique_ptr<platform::AccountService> Make() {
    auto s = platform::MakeDesktopAccountService(cfg);
    s->Initialize({cfg.accountClientId, cfg.accountClientToken, cfg.accountServerUrl, "mainland-china"});
    return s;
  }
  // Asks for the logged-in user; nullopt means logged out. The callback writes to locals of this
  // method, so the answer has to arrive within the two steps, before they go out of scope. Tests
  // also lean on those steps to let other pending callbacks run.
  std::optional<AccountUser> Current(platform::AccountService& s) {
    std::optional<AccountUser> got;
    bool answered = false;
    s.GetCurrentUser([&](std::optional<AccountUser> u) {
      got = u;
      answered = true;
    });
    EXPECT_FALSE(answered);  // never inside the call
    app.Step(2);
    EXPECT_TRUE(answered);
    return got;
  }
  // answered tells a callback that has not come yet from one that came, since user and error are
  // both empty in the first case.
  struct LoginResult {
    bool answered = false;
    std::optional<AccountUser> user;
    std::optional<AccountError> error;
  };
  // Starts a login and answers the overlay with the button at `path`.
  LoginResult LoginVia(platform::AccountService& s, const char* path) {
    // The callback holds a reference to r until it is called. One step brings up the overlay,
    // which must wait for a choice without answering; the tap makes the choice, and two more steps
    // let the answer through and the overlay disappear from the tree.
    LoginResult r;
    s.LoginWithPlatformAccount([&](std::optional<AccountUser> u, std::optional<AccountError> e) {
      r.answered = true;
      r.user = u;
      r.error = e;
    });
    app.Step();
    EXPECT_TRUE(app.Visible(platform::kAuthOverlayName));
    EXPECT_FALSE(r.answered);
    EXPECT_TRUE(app.Tap(path)) << path;
    app.Step(2);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(app.Find(platform::kAuthOverlayName), nullptr);
    return r;
  }
  fs::path File() const { return dir / "account.json"; }

  zorvat::testing::GameHeadless app;
  fs::path dir;
  Config cfg;
};

TEST_F(DesktopAccountTest, RemembersItsUserAcrossInstancesWithoutTheToken) {
  eng::log::Capture cap;
  AccountUser first;
  {
    // This service is destroyed at the end of the block, so the next one has no live neighbour to
    // learn the user from and must read the file.
    auto s = Make();
    EXPECT_FALSE(Current(*s));
    LoginResult r = LoginVia(*s, platform::kAuthConfirmPath);
    ASSERT_TRUE(r.user);
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(IsHexId(r.user->objectId)) << r.user->objectId;
    EXPECT_EQ(r.user->nickname, "桌面玩家");
    EXPECT_EQ(s->Field(*r.user, "nickname"), "桌面玩家");
    first = *r.user;
  }
  auto again = Make();
  auto cur = Current(*again);
  ASSERT_TRUE(cur);
  EXPECT_EQ(cur->objectId, first.objectId);
  EXPECT_EQ(cur->nickname, first.nickname);

  std::string stored = ReadFile(File());
  EXPECT_NE(stored.find(first.objectId), std::string::npos);
  EXPECT_EQ(stored.find(kSecret), std::string::npos);
  // Writing must leave no temporary file beside the record.
  EXPECT_FALSE(fs::exists(dir / "account.json.tmp"));
  // The capture has been open since before the first service was built, so this covers both logins
  // of the run, not just the last step.
  for (auto& t : cap.texts()) EXPECT_EQ(t.find(kSecret), std::string::npos) << t;
}

TEST_F(DesktopAccountTest, OverlayNamesTheAccountItWillUse) {
  auto s = Make();
  s->LoginWithPlatformAccount([](auto, auto) {});
  app.Step();
  // Label texts are joined with a bar between them, so a wanted text cannot match across the end
  // of one label and the start of the next.
  std::string all;
  // A std::function, because the lambda has to call itself for the children at each depth.
  std::function<void(eng::GameObject*)> collect = [&](eng::GameObject* o) {
    if (auto* l = o->GetComponent<eng::Label>()) all += l->text + "|";
    for (auto& c : o->children()) collect(c.get());
  };
  collect(app.Find(platform::kAuthOverlayName));
  for (const char* want : {"使用游戏平台账号登录", "桌面玩家", "授权登录", "取消"})
    EXPECT_NE(all.find(want), std::string::npos) << want << " in " << all;
}

TEST_F(DesktopAccountTest, CancelFailsWith80002AndRemembersNothing) {
  auto s = Make();
  LoginResult r = LoginVia(*s, platform::kAuthCancelPath);
  EXPECT_FALSE(r.user);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->code, 80002);
  EXPECT_FALSE(r.error->message.empty());
  // The first check asks the service that saw the cancel, the second a new one over the same
  // directory: neither memory nor file may hold a user.
  EXPECT_FALSE(Current(*s));
  EXPECT_FALSE(Current(*Make()));
}

TEST_F(DesktopAccountTest, LogoutForgetsTheSessionButKeepsTheAccountId) {
  auto s = Make();
  LoginResult r = LoginVia(*s, platform::kAuthConfirmPath);
  ASSERT_TRUE(r.user);
  bool done = false;
  s->Logout([&] { done = true; });
  EXPECT_FALSE(Current(*s));
  // Read after Current(), whose two steps give the logout callback time to arrive.
  EXPECT_TRUE(done);
  auto next = Make();
  EXPECT_FALSE(Current(*next));
  // The same machine account signs in again under its old id.
  LoginResult back = LoginVia(*next, platform::kAuthConfirmPath);
  ASSERT_TRUE(back.user);
  EXPECT_EQ(back.user->objectId, r.user->objectId);
}

// The browser copies its files to lasting storage when told: after each
// record written, never for a cancel, nor for a write that failed.
TEST_F(DesktopAccountTest, SavedHookRunsAfterEachWrittenRecordOnly) {
  // Counts the saves: 0 after a cancel, 1 after a login, 2 after a logout, and still 2 after a
  // write that fails. The hook itself checks that the record is already in place when it is told.
  int saved = 0;
  auto s = platform::MakeDesktopAccountService(cfg, [&] {
    ++saved;
    EXPECT_TRUE(fs::is_regular_file(File())) << "told before the record was in place";
  });
  LoginVia(*s, platform::kAuthCancelPath);
  EXPECT_EQ(saved, 0);
  LoginVia(*s, platform::kAuthConfirmPath);
  EXPECT_EQ(saved, 1);
  s->Logout();
  EXPECT_EQ(saved, 2);

  // A record that cannot be written (its place is a directory) is no save.
  fs::remove(File());
  // A rename cannot put a file over a directory, and the child inside keeps this one from being
  // removed as an empty directory.
  fs::create_directories(File() / "x");
  eng::log::Capture cap;
  LoginVia(*s, platform::kAuthConfirmPath);
  EXPECT_EQ(saved, 2);
  // The failed write has to show in the log, as the hook stays silent about it.
  EXPECT_FALSE(cap.lines().empty());
}

TEST_F(DesktopAccountTest, LogoutBeforeAnyAccountLeavesARecordTheNextRunReads) {
  // A development log-in never creates a platform account, yet the settings
  // panel still logs out.
  auto s = Make();
  s->Logout();
  eng::log::Capture cap;
  auto next = Make();
  EXPECT_FALSE(Current(*next));
  // A quiet log and no file kept aside show that the new service took the record as a valid one,
  // although no account had been made when it was written.
  EXPECT_TRUE(cap.lines().empty());
  EXPECT_FALSE(fs::exists(dir / "account.json.corrupt"));
  LoginResult r = LoginVia(*next, platform::kAuthConfirmPath);
  ASSERT_TRUE(r.user);
  EXPECT_TRUE(IsHexId(r.user->objectId));
}

TEST_F(DesktopAccountTest, UnreadableFileIsOneErrorAndLoggedOut) {
  // Broken syntax, an id of the wrong type, an id that is a path instead of hex digits, and an
  // empty file.
  const char* bodies[] = {
      "{ not json",
      R"({"objectId": 7, "nickname": "x", "loggedIn": true})",
      R"({"objectId": "../../etc/passwd", "nickname": "x", "loggedIn": true})",
      "",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << body;
    eng::log::Capture cap;
    auto s = Make();
    EXPECT_FALSE(Current(*s));
    // Exactly one line: building the service and then asking for the user must not report the same
    // file twice. The capture starts before Make() so that it hears the report.
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].level, eng::log::Level::Error);
    // Kept aside, not overwritten by the next login.
    EXPECT_EQ(ReadFile(dir / "account.json.corrupt"), body);
    LoginResult r = LoginVia(*s, platform::kAuthConfirmPath);
    ASSERT_TRUE(r.user);
    // The login has written a good record where the bad one stood, and a new service can read it.
    EXPECT_TRUE(Current(*Make()));
    // Frees the name for the next body. With it still taken, the next damaged file would be kept
    // under a numbered name and the comparison above would read the old one.
    fs::remove(dir / "account.json.corrupt");
  }
}

// What is not a readable record, including what cannot be opened at all:
// one error line, logged out, and the thing kept aside; the start never
// throws or waits for a writer.
TEST_F(DesktopAccountTest, AccountFileThatCannotBeOpenedIsOneErrorAndLoggedOut) {
  // The link names itself, so following it ends in a loop. The directory has a child, so it is not
  // empty. The last body holds 1 << 20, or 1,048,576, letters.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"symlink loop", [&] { fs::create_symlink("account.json", File()); }},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0); }},
      {"directory", [&] { fs::create_directories(File() / "x"); }},
      {"too large", [&] { std::ofstream(File()) << "{\"objectId\": \"" << std::string(1 << 20, 'a') << "\"}"; }},
  };
  for (auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // Each case starts from an empty directory, without the record and the kept-aside file of the
    // case before.
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    make();
    eng::log::Capture cap;
    // A FIFO left blocking would hang the start: a writer that never comes
    // is stood in for, so that a failure fails instead of hanging.
    auto made = std::async(std::launch::async, [&] { return Make(); });
    if (made.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "start-up blocked opening the account file";
      while (made.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        // With O_NONBLOCK this open fails at once when no reader is waiting, so the rescue loop
        // cannot hang itself. When a reader does wait, the open lets it go on, and the close then
        // gives it end of file.
        int fd = ::open(File().c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    }
    std::unique_ptr<platform::AccountService> s;
    ASSERT_NO_THROW(s = made.get());
    EXPECT_FALSE(Current(*s));
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].level, eng::log::Level::Error);
    std::error_code ec;
    // symlink_status looks at the entry itself. Following the kept-aside link would run into its
    // loop and say nothing about whether it is there.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "account.json.corrupt", ec))) << "kept aside";
    LoginResult r = LoginVia(*s, platform::kAuthConfirmPath);
    ASSERT_TRUE(r.user);
    EXPECT_TRUE(Current(*Make()));
  }
}

TEST_F(DesktopAccountTest, EachDamagedRecordIsKeptBesideTheOnesBefore) {
  const char* bodies[] = {"{ first", "{ second", "{ third"};
  for (const char* body : bodies) {
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << body;
    // The service is dropped at once; building it is enough to move the damaged file aside. The
    // names run corrupt, corrupt1, corrupt2, so the oldest keeps the plain one.
    Make();
  }
  EXPECT_EQ(ReadFile(dir / "account.json.corrupt"), "{ first");
  EXPECT_EQ(ReadFile(dir / "account.json.corrupt1"), "{ second");
  EXPECT_EQ(ReadFile(dir / "account.json.corrupt2"), "{ third");
}

TEST_F(DesktopAccountTest, OverlongNicknamesAreCutFromTheSettingsAndTheFile) {
  // Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx. "x卒" is
  // 4 bytes and counts as 2.
  auto chars = [](const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::string longName;
  // Characters of one and three bytes take turns, so a limit that counted bytes would give another
  // length than one that counts characters.
  for (int i = 0; i < 100000; ++i) longName += i % 2 ? "卒" : "x";
  // From the settings: the login sheet names a bounded account.
  cfg.nickname = longName;
  auto s = Make();
  s->LoginWithPlatformAccount([](auto, auto) {});
  app.Step();
  auto* sheetName = app.Find(std::string(platform::kAuthOverlayName) + "/Sheet/Nickname");
  ASSERT_NE(sheetName, nullptr);
  // The sheet shows the head of the 32-character name on one line, with "…".
  const std::string cut = longName.substr(0, 16 * 4);  // 16 x "x卒" pairs
  const std::string head = "昵称：", tail = "…";
  auto* label = sheetName->GetComponent<eng::Label>();
  const std::string& shown = label->text;
  ASSERT_GT(shown.size(), head.size() + tail.size()) << shown;
  EXPECT_EQ(shown.substr(0, head.size()), head);
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
  // What stands between the label's prefix and the ellipsis. It must be a true head of the 64
  // bytes in cut (16 pairs of 4 bytes, 32 characters): shorter than them and equal as far as it
  // goes.
  const std::string kept = shown.substr(head.size(), shown.size() - head.size() - tail.size());
  EXPECT_LT(kept.size(), cut.size());
  EXPECT_EQ(cut.substr(0, kept.size()), kept);
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  EXPECT_LE(app.engine().textMetrics().LineWidth(shown, label->fontSize, label->bold),
            sheetName->GetComponent<eng::RectTransform>()->rect.w);
  // From the file (still within its size cap): the account read back is bounded.
  std::ofstream(File(), std::ios::trunc) << R"({"objectId": "0123456789abcdef01234567", "nickname": ")"
                                         << longName.substr(0, 40000) << R"(", "loggedIn": true})";
  // The stream above is a temporary, so the file is flushed and closed before this reads it. Its
  // name is 40,000 bytes, or 10,000 whole pairs, so the text is not cut inside a character; 32
  // characters of it may remain.
  auto cur = Current(*Make());
  ASSERT_TRUE(cur);
  EXPECT_EQ(chars(cur->nickname), platform::kMaxNicknameChars);
  EXPECT_EQ(cur->nickname, longName.substr(0, 16 * 4));
}

TEST_F(DesktopAccountTest, NewUserIsNamedAfterTheSystemUserWithoutASetting) {
  cfg.nickname.clear();
  auto s = Make();
  LoginResult r = LoginVia(*s, platform::kAuthConfirmPath);
  ASSERT_TRUE(r.user);
  // The expected name comes from the password database for the uid that runs the test, not from an
  // environment variable.
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(r.user->nickname, pw->pw_name);
}

TEST_F(DesktopAccountTest, UnknownFieldThrows) {
  auto s = Make();
  EXPECT_THROW(s->Field(AccountUser{"a", "b"}, "email"), std::runtime_error);
  EXPECT_EQ(AccountUser({"0123", "小明"}).ToString().find(kSecret), std::string::npos);
}

// The menu over the desktop service: first login, then a restart of the run.
TEST_F(DesktopAccountTest, MenuLogsInOnceAndARestartGoesStraightToTheButtons) {
  // HomeController keeps the identity in statics, which outlive a scene and a test, so it is
  // cleared before the menu is built.
  ResetIdentity();
  SetConfig(cfg);
  platform::SetAccounts(Make());
  app.engine().RegisterScene(zorvat::scene::kMainPage, [](eng::GameObject& r) { scenes::BuildMainPage(r); });
  eng::log::Capture cap;
  ASSERT_TRUE(app.Load("MainPageScene"));
  app.Step(2);
  ASSERT_TRUE(app.Visible(kLoginWindow));
  ASSERT_TRUE(app.Tap(kToggle));
  ASSERT_TRUE(app.Tap(kLoginButton));
  app.Step(3);
  ASSERT_TRUE(app.Tap(platform::kAuthConfirmPath));
  app.Step(3);
  EXPECT_TRUE(HomeController::isLogin);
  EXPECT_TRUE(IsHexId(HomeController::userId));
  EXPECT_EQ(HomeController::userNickName, "桌面玩家");
  EXPECT_TRUE(app.Visible(kButtons));
  std::string id = HomeController::userId;

  // A new run: fresh identity, a new service over the same directory.
  ResetIdentity();
  platform::SetAccounts(Make());
  ASSERT_TRUE(app.Load("MainPageScene"));
  app.Step(2);
  EXPECT_TRUE(app.Visible(kButtons));
  EXPECT_FALSE(app.Visible(kLoginWindow));
  EXPECT_EQ(HomeController::userId, id);
  for (auto& t : cap.texts()) EXPECT_EQ(t.find(kSecret), std::string::npos) << t;

  // Accounts, identity and config are process-wide and would reach the next test. The service goes
  // here, while the fixture's app and directory still exist.
  platform::SetAccounts(nullptr);
  ResetIdentity();
  SetConfig(Config{});
}

}  // namespace
}  // namespace zorvat::testing
