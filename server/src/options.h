#pragma once
// Command line, data directory and credentials of zorvat-cloud.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front.h"
#include "service.h"

namespace cloud {

struct Options {
  std::string host = "127.0.0.1";
  int port = 8443;
  std::string data_dir;
  std::string cert_file, key_file;
  std::vector<std::string> sans;
  std::optional<std::string> app_id, env_id;
  std::string secret_file;
  std::optional<int64_t> token_ttl, token_grace;
  std::string ready_file;
  std::vector<std::string> cors_origins;  // --cors-origin, checked
  bool web_token = false;                 // --web-token: the token relay for those origins
  std::optional<double> rate_per_address, rate_per_token;
  FrontLimits limits;                     // connection bounds (tests shorten them)
  bool help = false;
  bool version = false;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Options parse_args(int argc, char** argv);  // throws UsageError
const char* usage_text();

// --data-dir, else $ZORVAT_CLOUD_DATA_DIR, else the game's data dir + /cloud.
std::string resolve_data_dir(const std::string& flag);

// mkdir -p; directories it creates are private to the user, and `path`
// itself is set to 0700 even when it existed.
void make_private_dir(const std::string& path);

// Writes a temp file with `mode` from its creation on, then renames it over path.
void write_file_atomic(const std::string& path, const std::string& content, unsigned mode);

// Reads server.json and the secret (creating DIR/app-secret when none is
// found anywhere); flags override the file. Configured collections go to
// `collections`.
ServiceConfig load_service_config(const Options& o, const std::string& dir, std::vector<std::string>& collections);

}  // namespace cloud
