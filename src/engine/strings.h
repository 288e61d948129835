#pragma once
#include <string_view>
#include <vector>

namespace eng {

// The parts of `s` between the separators, empty ones included: "a,,b" is
// three parts, "" is one.
inline std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

}  // namespace eng
