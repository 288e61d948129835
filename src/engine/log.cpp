#include "engine/log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

namespace eng::log {
namespace {

struct State {
  std::mutex mu;
  std::ofstream file;
  bool toStderr = true;
  std::vector<Capture*> captures;
};

State& S() {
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

void Write(Level level, std::string_view text) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  const char* tag = level == Level::Error ? "ERROR" : "INFO";
  std::string line = Stamp() + " [" + tag + "] " + std::string(text) + "\n";
  if (s.toStderr) std::fputs(line.c_str(), stderr);
  if (s.file.is_open()) {
    s.file << line;
    s.file.flush();
  }
  for (Capture* c : s.captures) c->Append({level, std::string(text)});
}

}  // namespace

void Info(std::string_view text) { Write(Level::Info, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

void SetFile(const std::string& path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.file.is_open()) s.file.close();
  if (!path.empty()) s.file.open(path, std::ios::app);
}

void SetStderr(bool on) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().toStderr = on;
}

Capture::Capture() {
  std::lock_guard<std::mutex> lock(S().mu);
  S().captures.push_back(this);
}

Capture::~Capture() {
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
