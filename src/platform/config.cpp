#include "platform/config.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"
#include "platform/account.h"

namespace zorvat {
namespace {

// Settings are a few hundred bytes and the secret one line; far more is not ours.
constexpr size_t kMaxSettingsBytes = 256 * 1024;
constexpr size_t kMaxSecretFileBytes = 4096;

Config& Current() {
  static Config config;
  return config;
}

struct StringKey {
  const char* name;
  std::string Config::*field;
};

constexpr StringKey kStringKeys[] = {
    {"accountClientId", &Config::accountClientId},
    {"accountClientToken", &Config::accountClientToken},
    {"accountServerUrl", &Config::accountServerUrl},
    {"testNickname", &Config::testNickname},
    {"nickname", &Config::nickname},
    {"cloudApiHost", &Config::cloudApiHost},
    {"cloudAppId", &Config::cloudAppId},
    {"cloudAppSecret", &Config::cloudAppSecret},
    {"cloudEnvId", &Config::cloudEnvId},
    {"cloudCaFile", &Config::cloudCaFile},
    {"cloudAppSecretFile", &Config::cloudAppSecretFile},
    {"cloudTokenUrl", &Config::cloudTokenUrl},
    {"adCodeId", &Config::adCodeId},
    {"adUserId", &Config::adUserId},
    {"adStandInMode", &Config::adStandInMode},
    {"joinUsContact", &Config::joinUsContact},
    {"fontPath", &Config::fontPath},
    {"serifFontPath", &Config::serifFontPath},
};

struct EnvOverride {
  const char* variable;
  std::string Config::*field;
};

constexpr EnvOverride kEnvOverrides[] = {
    {"ZORVAT_ACCOUNT_CLIENT_TOKEN", &Config::accountClientToken},
    {"ZORVAT_CLOUD_APP_SECRET", &Config::cloudAppSecret},
};

// Applies the file's keys onto `config`. A key of the wrong type is skipped
// with an error line; values are never echoed since some are secrets.
void ApplyJson(const nlohmann::json& j, const std::string& path, Config& config) {
  for (const StringKey& key : kStringKeys) {
    auto it = j.find(key.name);
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) {
      eng::log::Error("settings " + path + ": \"" + key.name + "\" must be a string; ignored");
      continue;
    }
    config.*key.field = it->get<std::string>();
  }
  // Shown on the login sheet and the settings panel, and sent with scores.
  for (std::string Config::*name : {&Config::nickname, &Config::testNickname}) {
    std::string cut = platform::BoundedNickname(config.*name);
    if (cut.size() == (config.*name).size()) continue;
    eng::log::Error("settings " + path + ": a nickname is longer than " +
                    std::to_string(platform::kMaxNicknameChars) + " characters; cut");
    config.*name = std::move(cut);
  }
}

}  // namespace

const Config& GetConfig() { return Current(); }

void SetConfig(const Config& config) { Current() = config; }

std::string DataPath(const Config& config, const std::string& path) {
  if (path.empty() || path.front() == '/' || config.dataDir.empty()) return path;
  return config.dataDir + "/" + path;
}

std::string CloudAppSecret(const Config& config) {
  if (!config.cloudAppSecret.empty() || config.cloudAppSecretFile.empty()) return config.cloudAppSecret;
  const std::string path = DataPath(config, config.cloudAppSecretFile);
  eng::files::ReadResult r = eng::files::ReadSmall(path, kMaxSecretFileBytes);
  if (r.status != eng::files::ReadStatus::Ok) {
    // The name and the reason only: never a byte of the content.
    if (r.status != eng::files::ReadStatus::Missing)
      eng::log::Error("cloud app secret file " + path + " cannot be read: " + r.error);
    return "";
  }
  std::string line = r.text.substr(0, r.text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

Config LoadConfig(const std::string& path, const std::string& dataDir) {
  Config config;
  config.dataDir = dataDir;

  if (!path.empty()) {
    eng::files::ReadResult r = eng::files::ReadSmall(path, kMaxSettingsBytes);
    if (r.status == eng::files::ReadStatus::Ok) {
      // No exceptions: the parser's own message quotes the text it choked on,
      // which may be a secret.
      nlohmann::json j = nlohmann::json::parse(r.text, nullptr, false);
      if (j.is_discarded()) {
        eng::log::Error("settings " + path + " is not valid JSON; using the defaults");
      } else if (!j.is_object()) {
        eng::log::Error("settings " + path + " is not a JSON object; using the defaults");
      } else {
        ApplyJson(j, path, config);
      }
    } else if (r.status != eng::files::ReadStatus::Missing) {
      eng::log::Error("settings " + path + " cannot be read (" + r.error + "); using the defaults");
    }
  }

  for (const EnvOverride& o : kEnvOverrides)
    if (const char* v = std::getenv(o.variable)) config.*o.field = v;
  return config;
}

}  // namespace zorvat
