/*
 * Checks how settings are read from a JSON file, overridden by environment variables and shared as
 * one process-wide Config. A typical test writes a text to a temporary file, loads it with
 * LoadConfig, then looks at both the returned values and the log lines captured meanwhile. The
 * environment and the stored Config outlast a single test, so what a test sets there is undone
 * before the next one runs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "platform/config.h"

namespace zorvat {
namespace {
namespace fs = std::filesystem;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::log::SetStderr(false);
    ::unsetenv("ZORVAT_ACCOUNT_CLIENT_TOKEN");
    ::unsetenv("ZORVAT_CLOUD_APP_SECRET");
    path = fs::temp_directory_path() / ("zorvat-config-" + std::to_string(::getpid()) + ".json");
  }
  void TearDown() override {
    ::unsetenv("ZORVAT_ACCOUNT_CLIENT_TOKEN");
    ::unsetenv("ZORVAT_CLOUD_APP_SECRET");
    fs::remove(path);
    eng::log::SetStderr(true);
  }
  // The stream is a temporary, closed at the end of its statement, so the text is written out
  // before LoadConfig opens the file. Truncating lets one test load several texts in turn.
  Config Load(const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
    return LoadConfig(path.string(), "/data");
  }
  size_t Errors() const {
    size_t n = 0;
    for (auto& l : log.lines())
      if (l.level == eng::log::Level::Error) ++n;
    return n;
  }
  fs::path path;
  eng::log::Capture log;
};

// Compares with a freshly built Config, so a changed default needs no edit here, but requires the
// secrets and the font path to be empty outright. dataDir is left out because it comes from
// LoadConfig's caller.
void ExpectDefaults(const Config& c) {
  Config d;
  EXPECT_EQ(c.accountClientId, d.accountClientId);
  EXPECT_EQ(c.accountClientToken, "");
  EXPECT_EQ(c.accountServerUrl, d.accountServerUrl);
  EXPECT_EQ(c.cloudApiHost, d.cloudApiHost);
  EXPECT_EQ(c.cloudAppId, d.cloudAppId);
  EXPECT_EQ(c.cloudAppSecret, "");
  EXPECT_EQ(c.cloudEnvId, d.cloudEnvId);
  EXPECT_EQ(c.adCodeId, d.adCodeId);
  EXPECT_EQ(c.adUserId, d.adUserId);
  EXPECT_EQ(c.fontPath, "");
}

TEST_F(ConfigTest, MissingFileGivesDefaultsQuietly) {
  Config c = LoadConfig((fs::temp_directory_path() / "zorvat-no-such-file.json").string(), "/data");
  ExpectDefaults(c);
  EXPECT_EQ(c.dataDir, "/data");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConfigTest, ReadsEveryKey) {
  // somethingNew is a key the settings do not have; it must be passed over without an error, even
  // though its value is a number.
  Config c = Load(R"({
    "accountClientId": "cid", "accountClientToken": "ctok", "accountServerUrl": "https://acc",
    "testNickname": "Tester", "nickname": "Nick",
    "cloudApiHost": "https://cloud", "cloudAppId": "app", "cloudAppSecret": "sec", "cloudEnvId": "env",
    "adCodeId": "code", "adUserId": "user", "fontPath": "/f.ttc", "serifFontPath": "/s.ttc",
    "somethingNew": 3 })");
  EXPECT_EQ(c.accountClientId, "cid");
  EXPECT_EQ(c.accountClientToken, "ctok");
  EXPECT_EQ(c.accountServerUrl, "https://acc");
  EXPECT_EQ(c.testNickname, "Tester");
  EXPECT_EQ(c.nickname, "Nick");
  EXPECT_EQ(c.cloudApiHost, "https://cloud");
  EXPECT_EQ(c.cloudAppId, "app");
  EXPECT_EQ(c.cloudAppSecret, "sec");
  EXPECT_EQ(c.cloudEnvId, "env");
  EXPECT_EQ(c.adCodeId, "code");
  EXPECT_EQ(c.adUserId, "user");
  EXPECT_EQ(c.fontPath, "/f.ttc");
  EXPECT_EQ(c.serifFontPath, "/s.ttc");
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(ConfigTest, BadFilesGiveOneErrorLineAndDefaults) {
  // The first text holds a complete cloudAppId before it breaks off, so nothing read ahead of a
  // syntax error may be kept. The list is valid JSON and fails for not being an object.
  const char* bad[] = {
      R"({"cloudAppId": "x", )",
      R"({"cloudAppSecret": "unterminated-secret-4711)",
      "not json at all",
      R"(["a", "list"])",
      "",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    log.Clear();
    Config c = Load(text);
    ExpectDefaults(c);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(log.Contains(path.string())) << "the line names the file";
  }
}

TEST_F(ConfigTest, WrongTypedKeyIsSkippedAndTheRestKept) {
  // Two of the values are not strings, yet one error is expected: the number is reported by its
  // key, while null falls back to the default without an error of its own.
  Config c = Load(R"({"cloudAppId": 12, "cloudEnvId": "env-2", "adCodeId": null})");
  EXPECT_EQ(c.cloudAppId, Config().cloudAppId);
  EXPECT_EQ(c.cloudEnvId, "env-2");
  EXPECT_EQ(c.adCodeId, Config().adCodeId);
  EXPECT_EQ(Errors(), 1u);
  EXPECT_TRUE(log.Contains("cloudAppId"));
}

TEST_F(ConfigTest, EnvironmentOverridesTheSecrets) {
  ::setenv("ZORVAT_ACCOUNT_CLIENT_TOKEN", "env-token", 1);
  ::setenv("ZORVAT_CLOUD_APP_SECRET", "env-secret", 1);
  Config c = Load(R"({"accountClientToken": "file-token", "cloudAppSecret": "file-secret"})");
  EXPECT_EQ(c.accountClientToken, "env-token");
  EXPECT_EQ(c.cloudAppSecret, "env-secret");

  // Also without any file, and set-but-empty clears a file value.
  ::setenv("ZORVAT_CLOUD_APP_SECRET", "", 1);
  Config d = Load(R"({"cloudAppSecret": "file-secret"})");
  EXPECT_EQ(d.cloudAppSecret, "");
  Config e = LoadConfig("", "/data");
  EXPECT_EQ(e.accountClientToken, "env-token");
}

TEST_F(ConfigTest, SecretsNeverReachTheLog) {
  ::setenv("ZORVAT_ACCOUNT_CLIENT_TOKEN", "tok-ENV-9f2", 1);
  // Each text has its fault on or beside a secret: a number for a token, a missing comma, a bare
  // word, a list. A parser message quoting the input near the fault would give the secret away.
  const char* texts[] = {
      R"({"cloudAppSecret": "sec-FILE-77a", "accountClientToken": 5})",
      R"({"cloudAppSecret": "sec-FILE-77a" "oops")",
      R"({"cloudAppSecret": sec-FILE-77a})",
      R"({"accountClientToken": "tok-FILE-31c", "cloudAppSecret": ["sec-FILE-77a"]})",
  };
  for (const char* t : texts) Load(t);
  // Without error lines the search below would pass on an empty log.
  ASSERT_GE(Errors(), 4u) << "each file above is faulty";
  for (const auto& line : log.texts()) {
    EXPECT_EQ(line.find("sec-FILE"), std::string::npos) << line;
    EXPECT_EQ(line.find("tok-FILE"), std::string::npos) << line;
    EXPECT_EQ(line.find("tok-ENV"), std::string::npos) << line;
  }
}

TEST_F(ConfigTest, OverlongNicknamesAreCutWithOneErrorLineEach) {
  std::string huge;
  for (int i = 0; i < 20000; ++i) huge += "名";  // the file stays within its size cap
  Config c = Load("{\"nickname\": \"" + huge + "\", \"testNickname\": \"" + huge + "\", \"adUserId\": \"" + huge + "\"}");
  // The limit counts characters: 32 of these take 96 bytes in UTF-8, while a cut at 32 bytes would
  // split the eleventh.
  const std::string cut = huge.substr(0, 32 * 3);
  EXPECT_EQ(c.nickname, cut);
  EXPECT_EQ(c.testNickname, cut);
  // adUserId is just as long but draws no error, hence two and not three.
  EXPECT_EQ(Errors(), 2u);
  log.Clear();
  c = Load(R"({"nickname": "小明", "testNickname": "0123456789abcdef0123456789abcdef"})");
  EXPECT_EQ(c.nickname, "小明");
  EXPECT_EQ(c.testNickname, "0123456789abcdef0123456789abcdef") << "32 is still whole";
  EXPECT_EQ(Errors(), 0u);
}

// What is not a small regular file is never opened for reading, so neither
// a FIFO nor a huge file can stall the start; the secret file likewise.
TEST_F(ConfigTest, SettingsAndSecretFilesThatAreNoFilesOrTooLargeAreRefused) {
  const fs::path dir = fs::temp_directory_path() / ("zorvat-config-dir-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "cloud");
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"too large", [](const fs::path& p) { std::ofstream(p) << "{\"adUserId\": \"" << std::string(1 << 20, 'u') << "\"}"; }},
  };
  for (auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // Both names are cleared first: mkfifo fails on an existing name, and writing the large file
    // into the FIFO left by the first case would block.
    fs::remove(dir / "settings.json");
    fs::remove(dir / "cloud" / "app-secret");
    make(dir / "settings.json");
    make(dir / "cloud" / "app-secret");
    log.Clear();
    // Loading runs on another thread so that a blocked open shows up as a timeout.
    auto done = std::async(std::launch::async, [&] {
      Config c = LoadConfig((dir / "settings.json").string(), dir.string());
      return std::make_pair(c, CloudAppSecret(c));
    });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "blocked opening a FIFO";
      // Stand in for the writer that never comes, until the reads give up.
      while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        for (const fs::path& p : {dir / "settings.json", dir / "cloud" / "app-secret"}) {
          // A non-blocking open for writing fails until a reader has the FIFO open; once it
          // succeeds, closing it gives that reader end of file. The reads have to be released
          // because the future from std::async waits for its thread when destroyed.
          int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }
      }
    }
    auto [c, secret] = done.get();
    ExpectDefaults(c);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(Errors(), 2u) << "one line for each file";
  }
  fs::remove_all(dir);
}

TEST_F(ConfigTest, SetConfigIsWhatGetConfigReturns) {
  Config c;
  c.cloudEnvId = "set-env";
  c.devLogin = true;
  SetConfig(c);
  EXPECT_EQ(GetConfig().cloudEnvId, "set-env");
  EXPECT_TRUE(GetConfig().devLogin);
  // Later tests in this process would otherwise see devLogin switched on.
  SetConfig(Config());
  EXPECT_FALSE(GetConfig().devLogin);
}

}  // namespace
}  // namespace zorvat
