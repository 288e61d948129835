#pragma once
#include <string>

namespace zorvat {

// Settings supplied with the build (settings.json), with environment
// overrides for the secrets. Defaults point at the local stand-ins.
struct Config {
  std::string dataDir;

  std::string accountClientId = "zorvatlocal0000001";
  std::string accountClientToken;  // secret; ZORVAT_ACCOUNT_CLIENT_TOKEN
  std::string accountServerUrl = "https://127.0.0.1:8443/account";
  std::string testNickname = "ZorvatTester";
  std::string nickname;  // desktop account: nickname of a new user; empty = system user name
  bool devLogin = false;  // skip the platform login (development run)

  std::string cloudApiHost = "https://127.0.0.1:8443";
  std::string cloudAppId = "zorvat-local";
  std::string cloudAppSecret;  // secret; ZORVAT_CLOUD_APP_SECRET
  std::string cloudEnvId = "zorvat-local-env";

  std::string adCodeId = "local-reward-001";
  std::string adUserId = "local-user";

  std::string fontPath;       // override for the Chinese sans face
  std::string serifFontPath;  // override for the piece characters
};

const Config& GetConfig();
void SetConfig(const Config& config);

// Reads `path` (missing file: defaults, no error; bad JSON: one error line,
// defaults), then the environment overrides.
Config LoadConfig(const std::string& path, const std::string& dataDir);

}  // namespace zorvat
