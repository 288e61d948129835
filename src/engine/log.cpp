/*
 * Sends log lines from one shared state to a file, the terminal and the live captures. Info and
 * Error pass through Write, which sanitizes the text, takes the lock and serves the outputs in
 * turn; Tell reaches the terminal alone. The mutex is not recursive and is held while the sink
 * runs, so a sink must not call back into the logging or settings functions.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

#include "engine/files.h"

namespace eng::log {
namespace {

struct State {
  std::mutex mu;
  std::ofstream file;
  std::string filePath;
  bool toStderr = true;
  bool verbose = false;
  bool namedFile = false;  // the terminal said where the file is
  std::function<void(const std::string&)> sink;
  // Not owned: each Capture adds itself when built and removes itself when destroyed.
  std::vector<Capture*> captures;
};

State& S() {
  // Built on first use, so logging also works during the static initialisation of other sources.
  static State s;
  return s;
}

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Holds the lock.
void ToTerminal(State& s, const std::string& text) {
  if (!s.toStderr) return;
  if (s.sink)
    s.sink(text);
  else
    std::fputs(text.c_str(), stderr);
}

// A plain line for the terminal, followed the first time by where the whole
// story is. Holds the lock.
void Plain(State& s, const std::string& text) {
  // Returns before namedFile is touched, so the pointer to the file waits for a line that is
  // really shown.
  if (!s.toStderr) return;
  std::string out = "zorvat: " + text + "\n";
  if (!s.namedFile && !s.filePath.empty() && !s.verbose) {
    s.namedFile = true;
    out += "zorvat: the full log is in " + s.filePath + "\n";
  }
  ToTerminal(s, out);
}

void Write(Level level, std::string_view text, Terminal terminal) {
  const std::string clean = Sanitize(text);
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  const char* tag = level == Level::Error ? "ERROR" : "INFO";
  std::string line = Stamp() + " [" + tag + "] " + clean + "\n";
  // The verbose form replaces the plain one, so a line is not shown twice.
  if (s.verbose)
    ToTerminal(s, line);
  else if (terminal == Terminal::kAlways)
    Plain(s, level == Level::Error ? "error: " + clean : clean);
  if (s.file.is_open()) {
    s.file << line;
    // Flushed for each line, so that what was logged before a crash is not left in the stream's
    // buffer.
    s.file.flush();
  }
  for (Capture* c : s.captures) c->Append({level, clean});
}

}  // namespace

std::string Sanitize(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kMaxLineBytes) + 16);
  size_t i = 0;
  // The cap is measured on the escaped output, not the input. For 600 bytes of value 1, each
  // written as the four characters \x01, the loop stops after 500 and the suffix reports 100 more
  // bytes.
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Cut only where a character starts.
    if (out.size() >= kMaxLineBytes && (c & 0xC0) != 0x80) break;
    // C1 controls arrive as C2 80..C2 9F in UTF-8; a terminal obeys them too.
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c >= 0x20 && c != 0x7F && !c1) {
      out += char(c);
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      // Steps over the second byte too, so the pair C2 85 comes out as one \x85.
      const unsigned char code = c1 ? static_cast<unsigned char>(text[++i]) : c;
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", code);
      out += buf;
    }
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size() - i) + " more bytes)";
  return out;
}

void Info(std::string_view text, Terminal terminal) { Write(Level::Info, text, terminal); }
void Error(std::string_view text, Terminal terminal) { Write(Level::Error, text, terminal); }

void Tell(std::string_view text) {
  const std::string clean = Sanitize(text);
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  Plain(s, clean);
}

void SetFile(const std::string& path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.file.is_open()) s.file.close();
  s.filePath.clear();
  // A new file is announced again, once.
  s.namedFile = false;
  if (!path.empty()) {
    // Must come before the open, which would create a missing file with the default mode.
    files::EnsurePrivateFile(path);  // the log may name the player
    s.file.open(path, std::ios::app);
    // Stays empty when the open failed, so the terminal never names a log that is not being
    // written.
    if (s.file.is_open()) s.filePath = path;
  }
}

void SetStderr(bool on) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().toStderr = on;
}

void SetVerbose(bool on) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().verbose = on;
}

void SetTerminalSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().sink = std::move(sink);
}

Capture::Capture() {
  // Write appends under this lock, but the reading methods take none: read or clear only while no
  // other thread is logging.
  std::lock_guard<std::mutex> lock(S().mu);
  S().captures.push_back(this);
}

Capture::~Capture() {
  // Waits for a Write in progress, so no line can be appended once lines_ is being destroyed.
  std::lock_guard<std::mutex> lock(S().mu);
  auto& v = S().captures;
  std::erase(v, this);
}

std::vector<std::string> Capture::texts() const {
  std::vector<std::string> out;
  for (auto& l : lines_) out.push_back(l.text);
  return out;
}

bool Capture::Contains(std::string_view text) const {
  for (auto& l : lines_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace eng::log
