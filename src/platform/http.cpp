#include "platform/http.h"

#include <mutex>
#include <string_view>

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
  // A member starts after '?' or '&'; its value runs to the next '&' or '#'.
  std::string out;
  out.reserve(url.size());
  size_t i = 0;
  while (i < url.size()) {
    out += url[i];
    if (url[i] != '?' && url[i] != '&') {
      ++i;
      continue;
    }
    ++i;
    const std::string_view rest = std::string_view(url).substr(i);
    for (std::string_view name : {"access_token=", "secret="}) {
      if (rest.substr(0, name.size()) != name) continue;
      out += name;
      out += "***";
      i += name.size();
      while (i < url.size() && url[i] != '&' && url[i] != '#') ++i;
      break;
    }
  }
  return out;
}

}  // namespace zorvat::platform
