#pragma once
// Cross-origin answers for a web build of the game: only origins named with
// --cors-origin are let in; with none named nothing changes.
#include <map>
#include <string>
#include <vector>

namespace cloud {

// "scheme://host[:port]" as a browser sends it in Origin; throws
// std::invalid_argument for anything else ("*", "null", a path, a slash).
std::string checked_origin(const std::string& origin);

struct CorsAnswer {
  bool preflight = false;                      // answer 204 without reaching the API
  std::map<std::string, std::string> headers;  // to add to the response
};

// What to answer a request with this method, Origin header (empty when
// absent) and Access-Control-Request-Method (empty when absent).
CorsAnswer cors_answer(const std::vector<std::string>& allowed, const std::string& method,
                       const std::string& origin, const std::string& request_method);

}  // namespace cloud
