#include "cors.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace cloud {

std::string checked_origin(const std::string& origin) {
  auto bad = [&](const char* why) { return std::invalid_argument("not an origin (" + std::string(why) + "): " + origin); };
  auto sep = origin.find("://");
  if (sep == std::string::npos) throw bad("scheme://host[:port]");
  std::string scheme = origin.substr(0, sep), rest = origin.substr(sep + 3);
  if (scheme != "https" && scheme != "http") throw bad("http or https");
  if (rest.empty()) throw bad("no host");
  for (unsigned char c : rest)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
      throw bad("a host and port only, no path, no wildcard");
  return origin;
}

CorsAnswer cors_answer(const std::vector<std::string>& allowed, const std::string& method,
                       const std::string& origin, const std::string& request_method) {
  CorsAnswer a;
  if (allowed.empty()) return a;
  // The answer depends on Origin, so a cache must not share it between origins.
  a.headers["Vary"] = "Origin";
  if (origin.empty() || std::find(allowed.begin(), allowed.end(), origin) == allowed.end()) return a;
  // The exact origin, never "*", and no Allow-Credentials: the API carries
  // its token in the query, not in cookies.
  a.headers["Access-Control-Allow-Origin"] = origin;
  if (method == "OPTIONS" && !request_method.empty()) {
    a.preflight = true;
    a.headers["Access-Control-Allow-Methods"] = "POST";
    a.headers["Access-Control-Allow-Headers"] = "Content-Type";
    a.headers["Access-Control-Max-Age"] = "600";
  }
  return a;
}

}  // namespace cloud
