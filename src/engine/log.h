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

// Every line goes to the log file (and to captures). The terminal (standard
// error) is for a player or an operator: by default it shows errors and the
// lines marked kAlways, in plain words without the time; verbose, it shows
// every line as the file has it.
enum class Terminal { kVerbose, kAlways };
void Info(std::string_view text, Terminal terminal = Terminal::kVerbose);
void Error(std::string_view text, Terminal terminal = Terminal::kAlways);
// Plain words for the terminal alone, where the file holds the details (or
// lines that must read as they do); shown verbose too.
void Tell(std::string_view text);

// Also write lines to this file (appending). Empty path closes it. The
// terminal names it once, after its first line.
void SetFile(const std::string& path);
// Mirror lines to standard error (on by default; tests turn it off).
void SetStderr(bool on);
void SetVerbose(bool on);
// Where the terminal's text goes instead of standard error (for tests);
// null restores standard error.
void SetTerminalSink(std::function<void(const std::string&)> sink);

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
