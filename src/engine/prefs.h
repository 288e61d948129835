#pragma once
#include <memory>
#include <string>

struct sqlite3;

namespace eng {

// Persistent 32-bit integers by key; absent keys read as 0. Every write is
// on disk when SetInt returns. A file that cannot be opened or is corrupt
// is moved aside (one error line) and the store starts empty.
class Prefs {
 public:
  Prefs();  // in-memory until Open
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Opens or creates the store at `path`. Returns false when it had to fall
  // back to an in-memory store (the error is logged).
  bool Open(const std::string& path);
  int GetInt(const std::string& key, int def = 0) const;
  void SetInt(const std::string& key, int value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  const std::string& path() const { return path_; }

 private:
  bool OpenDb(const std::string& path);
  void OpenMemory();
  sqlite3* db_ = nullptr;
  std::string path_;
};

}  // namespace eng
