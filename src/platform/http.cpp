#include "platform/http.h"

#include <mutex>
#include <regex>

// What every transport shares: the one the cloud client uses, and the form
// of a URL that may be logged.
namespace zorvat::platform {
namespace {

std::mutex g_mu;
std::shared_ptr<HttpTransport> g_http;

}  // namespace

std::shared_ptr<HttpTransport> Http() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_http;
}

void SetHttp(std::shared_ptr<HttpTransport> transport) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_http = std::move(transport);
}

std::string RedactUrl(const std::string& url) {
  static const std::regex secret("([?&](access_token|secret)=)[^&#]*");
  return std::regex_replace(url, secret, "$1***");
}

}  // namespace zorvat::platform
