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
  // PEM file of the certificates to trust for the cloud host; empty: the
  // system's store. A relative path is taken from the data directory.
  std::string cloudCaFile = "cloud/cert.pem";
  // Read for the secret when cloudAppSecret is empty (the local stand-in
  // writes its own there); relative to the data directory.
  std::string cloudAppSecretFile = "cloud/app-secret";
  // Where a build that cannot hold the secret (the web page) gets its access
  // tokens: an https address answering as the token request does. Empty: the
  // token request with the secret.
  std::string cloudTokenUrl;

  std::string adCodeId = "local-reward-001";
  std::string adUserId = "local-user";
  // Desktop ad stand-in: "normal", "load-error", "video-error",
  // "off-main-thread" or "download" (fail on purpose, for trying error paths).
  std::string adStandInMode = "normal";

  // How players reach us, shown in the join-us panel and the legal texts;
  // empty: none is offered.
  std::string joinUsContact;

  std::string fontPath;       // override for the Chinese sans face
  std::string serifFontPath;  // override for the piece characters
};

const Config& GetConfig();
// `path` taken from the data directory when it is relative; "" stays "".
std::string DataPath(const Config& config, const std::string& path);
// The cloud app secret: the setting, else the first line of its file.
std::string CloudAppSecret(const Config& config);
void SetConfig(const Config& config);

// Reads `path` (missing file: defaults, no error; bad JSON: one error line,
// defaults), then the environment overrides.
Config LoadConfig(const std::string& path, const std::string& dataDir);

}  // namespace zorvat
