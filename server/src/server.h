#pragma once
// zorvat-cloud over HTTPS: resolves its files, then serves the Service.
#include <memory>
#include <string>
#include <thread>

#include "options.h"

namespace cloud {

class HttpFront;

class CloudServer {
 public:
  // Prepares data dir, certificate, secret and store; throws on failure.
  explicit CloudServer(const Options& options);
  ~CloudServer();

  // Binds and serves on a thread of its own; returns once it accepts.
  void start();
  void stop();

  std::string url() const;  // https://HOST:PORT
  const std::string& cert_path() const { return cert_; }
  const std::string& data_dir() const { return dir_; }

 private:
  Options options_;
  std::string dir_, cert_, key_;
  int port_ = 0;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpFront> front_;
  std::thread thread_;
};

// Decoded query parameters of a request target "/path?a=1&b=2".
Params query_params(const std::string& target);

// The request target for the log: a known path and the parameter names,
// with every value hidden except grant_type and appid.
std::string redacted_target(const std::string& path, const Params& params);

}  // namespace cloud
