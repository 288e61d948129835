#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace eng {

// Persistent 32-bit integers (and short texts) by key; absent keys read as 0. Every write is
// on disk when it returns true. A file SQLite reports as damaged (or as not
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

  // Reads give what is in the file: a write that failed is not read back.
  // A stored value that is not a 32-bit integer reads as absent (one error
  // line per key).
  int GetInt(const std::string& key, int def = 0) const;
  bool HasKey(const std::string& key) const;  // of a number
  std::string GetText(const std::string& key, const std::string& def = "") const;

  // One change of a write.
  struct Change {
    enum class Op { kSetInt, kRaiseInt, kSetText, kDelete };
    Op op = Op::kSetInt;
    std::string key;
    int value = 0;
    std::string text;
  };
  static Change Int(std::string key, int value) { return {Change::Op::kSetInt, std::move(key), value, {}}; }
  // The larger of the stored number and `value`: no writer ever lowers it.
  // A stored value that is not a 32-bit integer is replaced.
  static Change Raise(std::string key, int value) { return {Change::Op::kRaiseInt, std::move(key), value, {}}; }
  static Change Text(std::string key, std::string text) {
    return {Change::Op::kSetText, std::move(key), 0, std::move(text)};
  }
  // The number and the text stored under `key`.
  static Change Remove(std::string key) { return {Change::Op::kDelete, std::move(key), 0, {}}; }

  // Writes `changes` in one transaction: all of them are on disk when it
  // returns true, or none. What fails is kept in memory and written, before
  // the new changes, by the next write; true also while a batch gathers.
  bool Write(std::vector<Change> changes);
  bool SetInt(const std::string& key, int value) { return Write({Int(key, value)}); }
  bool RaiseInt(const std::string& key, int value) { return Write({Raise(key, value)}); }
  bool SetText(const std::string& key, const std::string& value) { return Write({Text(key, value)}); }
  bool DeleteKey(const std::string& key) { return Write({Remove(key)}); }

  // Writes made between BeginBatch and the matching EndBatch (they nest)
  // are gathered and go to disk as one transaction when the outermost ends.
  void BeginBatch() { ++batchDepth_; }
  bool EndBatch();
  // Changes waiting for a write that succeeds.
  size_t pendingChanges() const { return pending_.size(); }

  // What the player should be told about writes, once per run of failures:
  // the first write that fails (kFull when the disk is full), or the first
  // write of a run whose store could not be opened and lives in memory
  // (kNotKept); then kRecovered when a write gets everything to disk again.
  enum class Trouble { kFull, kFailed, kNotKept, kRecovered };
  void SetOnTrouble(std::function<void(Trouble)> onTrouble) { onTrouble_ = std::move(onTrouble); }
  bool writesFailing() const { return failing_; }

  const std::string& path() const { return path_; }
  // Called after every write that succeeded: a file system that keeps files
  // in memory (the browser's) copies them out to lasting storage then.
  void SetOnWrite(std::function<void()> onWrite) { onWrite_ = std::move(onWrite); }

 private:
  bool OpenFile(const std::string& path);
  Status OpenDb(const std::string& path, bool readOnly, int waitMs, std::string& why);
  Status OpenWaiting(const std::string& path, bool readOnly, std::string& why);
  void OpenMemory();
  void Queue(std::vector<Change>& into, Change c) const;
  bool Apply(const Change& c, std::string& why);
  bool Commit(std::vector<Change> changes);
  sqlite3* db_ = nullptr;
  std::string path_;
  Status status_ = Status::Ok;
  int lockFirstMs_ = 2000;
  int lockMoreMs_ = 8000;
  mutable std::set<std::string> reportedBad_;
  std::function<void()> onWrite_;
  std::function<void(Trouble)> onTrouble_;
  std::vector<Change> pending_;  // failed, tried again first by the next write
  std::vector<Change> batch_;
  int batchDepth_ = 0;
  bool failing_ = false;
  bool inMemoryForFile_ = false;  // Open fell back to memory: nothing is kept
  bool notKeptSaid_ = false;
};

}  // namespace eng
