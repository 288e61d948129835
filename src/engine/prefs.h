#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>

struct sqlite3;

namespace eng {

// Persistent 32-bit integers (and short texts) by key; absent keys read as 0. Every write is
// on disk when SetInt returns. A file SQLite reports as damaged (or as not
// a database) is moved aside (one error line) and the store starts empty; a
// store another program holds locked is waited for, then left untouched
// while this run goes on with defaults in memory.
class Prefs {
 public:
  enum class Status {
    Ok,          // the file is in use
    Missing,     // read-only open of a file that does not exist: all absent
    MovedAside,  // it was damaged: kept beside, a fresh file in use
    Locked,      // held by another program: defaults in memory, file untouched
    Damaged,     // read-only open of a damaged file: nothing read, file untouched
    Failed,      // cannot be opened or created: defaults in memory
  };

  Prefs();  // in-memory until Open
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Opens or creates the store at `path`. Returns false when the file could
  // not be used as it was (status() says why; the error is logged).
  bool Open(const std::string& path);
  // Opens an existing store only to read it: never creates, repairs or moves
  // a file. False when it is locked, damaged or unreadable (logged).
  bool OpenReadOnly(const std::string& path);
  Status status() const { return status_; }

  // How long to wait for another program's lock: `first` silently, then
  // `more` after an information line. Both bound the start-up.
  void SetLockWait(int firstMs, int moreMs) {
    lockFirstMs_ = firstMs;
    lockMoreMs_ = moreMs;
  }

  // A stored value that is not a 32-bit integer reads as absent (one error
  // line per key).
  int GetInt(const std::string& key, int def = 0) const;
  void SetInt(const std::string& key, int value);
  bool HasKey(const std::string& key) const;  // of a number
  // Removes the number or text stored under `key`.
  void DeleteKey(const std::string& key);
  // Texts by key, beside the numbers; on disk when SetText returns true.
  std::string GetText(const std::string& key, const std::string& def = "") const;
  bool SetText(const std::string& key, const std::string& value);
  const std::string& path() const { return path_; }
  // Called after every write that succeeded: a file system that keeps files
  // in memory (the browser's) copies them out to lasting storage then.
  void SetOnWrite(std::function<void()> onWrite) { onWrite_ = std::move(onWrite); }

 private:
  Status OpenDb(const std::string& path, bool readOnly, int waitMs, std::string& why);
  Status OpenWaiting(const std::string& path, bool readOnly, std::string& why);
  void OpenMemory();
  sqlite3* db_ = nullptr;
  std::string path_;
  Status status_ = Status::Ok;
  int lockFirstMs_ = 2000;
  int lockMoreMs_ = 8000;
  mutable std::set<std::string> reportedBad_;
  std::function<void()> onWrite_;
};

}  // namespace eng
