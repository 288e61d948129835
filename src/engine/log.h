#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

enum class Level { Info, Error };

struct Line {
  Level level;
  std::string text;
};

// Every line is written through Sanitize: at most this many bytes of the
// text, and control characters escaped (\n, \x1B...), so that a value from
// outside can neither forge a line nor flood the log.
inline constexpr size_t kMaxLineBytes = 2000;
std::string Sanitize(std::string_view text);

void Info(std::string_view text);
void Error(std::string_view text);

// Also write lines to this file (appending). Empty path closes it.
void SetFile(const std::string& path);
// Mirror lines to standard error (on by default; tests turn it off).
void SetStderr(bool on);

// Collects every line logged while it lives; for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<Line>& lines() const { return lines_; }
  std::vector<std::string> texts() const;
  bool Contains(std::string_view text) const;
  void Clear() { lines_.clear(); }
  void Append(Line l) { lines_.push_back(std::move(l)); }

 private:
  std::vector<Line> lines_;
};

}  // namespace eng::log
