#include "engine/prefs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/files.h"
#include "engine/log.h"

namespace eng {

namespace {
// Texts have a table of their own, so a number's key never reads as text and
// a store written before texts existed needs nothing but the new table.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS texts (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// Only SQLite's own verdict makes a file damaged; anything else (a lock, a
// permission, an I/O error) says nothing about its content.
Prefs::Status Classify(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Prefs::Status::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Prefs::Status::Damaged;
    default:
      return Prefs::Status::Failed;
  }
}
}  // namespace

Prefs::Prefs() { OpenMemory(); }

Prefs::~Prefs() {
  // A last try for what failed: the disk may have room by now.
  onTrouble_ = nullptr;
  if (!pending_.empty() && !Commit({})) {
    std::string keys;
    for (const Change& c : pending_) keys += (keys.empty() ? "" : ", ") + c.key;
    log::Error("preference store: " + std::to_string(pending_.size()) + " changes could not be stored: " + keys);
  }
  if (db_) sqlite3_close(db_);
}

void Prefs::OpenMemory() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  path_.clear();
  sqlite3_open(":memory:", &db_);
  sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
}

// Opens and checks the file; on anything but Ok, db_ is left as it was.
Prefs::Status Prefs::OpenDb(const std::string& path, bool readOnly, int waitMs, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // A FIFO would block a reader in open(); nothing but a file is a store.
    if (!S_ISREG(st.st_mode)) {
      why = "not a regular file";
      return Status::Damaged;
    }
  } else if (errno == ENOENT && readOnly) {
    return Status::Missing;
  }
  sqlite3* db = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // SQLite would make a new store 0644; its journals take the store's mode.
  if (!readOnly) files::EnsurePrivateFile(path);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  auto fail = [&](int code) {
    why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if (db) sqlite3_close(db);
    return Classify(code);
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db, waitMs);
  // A corrupt or foreign file fails here rather than on the first read.
  rc = sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && !readOnly) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_stmt* st2 = nullptr;
  if (readOnly) {
    // A database without our table holds no value of ours.
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1,
                            &st2, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(st2);
    sqlite3_finalize(st2);
    if (rc == SQLITE_DONE) {
      sqlite3_close(db);
      return Status::Missing;
    }
    if (rc != SQLITE_ROW) return fail(rc);
  }
  rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs LIMIT 1", -1, &st2, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st2);
    sqlite3_finalize(st2);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) return fail(rc);
  if (db_) sqlite3_close(db_);
  db_ = db;
  path_ = path;
  return Status::Ok;
}

// Another program's transaction usually ends within the first wait; a longer
// one is said in the log and waited for once more, so the start stays bounded.
Prefs::Status Prefs::OpenWaiting(const std::string& path, bool readOnly, std::string& why) {
  Status s = OpenDb(path, readOnly, lockFirstMs_, why);
  if (s != Status::Locked) return s;
  char more[32];
  std::snprintf(more, sizeof more, "%.1f s", lockMoreMs_ / 1000.0);
  log::Info("preference store " + path + " is locked by another program; waiting up to " + more + " more",
            log::Terminal::kAlways);
  return OpenDb(path, readOnly, lockMoreMs_, why);
}

bool Prefs::Open(const std::string& path) {
  const bool ok = OpenFile(path);
  // Writes then go to memory only: the player is told at the first one.
  inMemoryForFile_ = status_ == Status::Locked || status_ == Status::Failed;
  notKeptSaid_ = false;
  return ok;
}

bool Prefs::OpenFile(const std::string& path) {
  std::string why;
  status_ = OpenWaiting(path, false, why);
  switch (status_) {
    case Status::Ok:
      return true;
    case Status::Locked:
      log::Error("preference store " + path + " is still locked by another program (" + why +
                 "); left untouched, using defaults, nothing will be saved this run");
      OpenMemory();
      return false;
    case Status::Damaged:
      break;
    default:
      status_ = Status::Failed;
      log::Error("cannot open preference store " + path + " (" + why +
                 "); using defaults, nothing will be saved");
      OpenMemory();
      return false;
  }
  // Keep the unreadable file for the player (or us) to inspect; never overwrite it.
  std::string error;
  auto aside = files::MoveAside(path, ".corrupt", error);
  if (!aside) {
    status_ = Status::Failed;
    log::Error("preference store " + path + " is damaged (" + why + ") and could not be moved aside (" +
               error + "); using defaults, nothing will be saved");
    OpenMemory();
    return false;
  }
  log::Error("preference store " + path + " is damaged (" + why + "); moved aside to " + *aside +
             ", starting with defaults");
  status_ = Status::MovedAside;
  if (OpenDb(path, false, lockFirstMs_, why) == Status::Ok) return false;
  status_ = Status::Failed;
  log::Error("cannot create preference store " + path + " (" + why + "); using defaults, nothing will be saved");
  OpenMemory();
  return false;
}

bool Prefs::OpenReadOnly(const std::string& path) {
  std::string why;
  status_ = OpenWaiting(path, true, why);
  switch (status_) {
    case Status::Ok:
      return true;
    case Status::Missing:
      OpenMemory();
      return true;
    case Status::Locked:
      log::Error("preference store " + path + " is locked by another program (" + why + "); nothing read");
      break;
    case Status::Damaged:
      log::Error("preference store " + path + " is damaged (" + why + "); nothing read, the file is left as it is");
      break;
    default:
      log::Error("cannot read preference store " + path + " (" + why + ")");
      break;
  }
  OpenMemory();
  return false;
}

int Prefs::GetInt(const std::string& key, int def) const {
  sqlite3_stmt* st = nullptr;
  int result = def;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      // Text, a real or a 64-bit number was not written by us: never cut it
      // down to some other number.
      const sqlite3_int64 v = sqlite3_column_int64(st, 0);
      if (sqlite3_column_type(st, 0) == SQLITE_INTEGER && v >= INT_MIN && v <= INT_MAX) {
        result = int(v);
      } else if (reportedBad_.insert(key).second) {
        log::Error("preference " + key + " holds a value that is not a 32-bit integer; read as absent");
      }
    }
  }
  sqlite3_finalize(st);
  return result;
}

bool Prefs::HasKey(const std::string& key) const {
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db_, "SELECT 1 FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    found = sqlite3_step(st) == SQLITE_ROW;
  }
  sqlite3_finalize(st);
  return found;
}

std::string Prefs::GetText(const std::string& key, const std::string& def) const {
  sqlite3_stmt* st = nullptr;
  std::string result = def;
  // A store opened only to read may predate the table: then nothing is there.
  if (sqlite3_prepare_v2(db_, "SELECT value FROM texts WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      result.assign(text ? text : "", size_t(sqlite3_column_bytes(st, 0)));
    }
  }
  sqlite3_finalize(st);
  return result;
}

// Adds `c` to a list of changes still to write, dropping what it makes moot,
// so that a list kept through a long run of failures stays one entry or two
// per key.
void Prefs::Queue(std::vector<Change>& into, Change c) const {
  using Op = Change::Op;
  const bool number = c.op == Op::kSetInt || c.op == Op::kRaiseInt;
  if (c.op == Op::kRaiseInt) {
    for (auto it = into.rbegin(); it != into.rend(); ++it) {
      if (it->key != c.key || it->op == Op::kSetText) continue;
      if (it->op == Op::kRaiseInt || it->op == Op::kSetInt) {
        it->value = std::max(it->value, c.value);
        return;
      }
      break;  // after a removal, the raise must come after it
    }
    into.push_back(std::move(c));
    return;
  }
  std::erase_if(into, [&](const Change& old) {
    if (old.key != c.key) return false;
    if (c.op == Op::kDelete) return true;
    const bool oldNumber = old.op == Op::kSetInt || old.op == Op::kRaiseInt;
    return old.op != Op::kDelete && oldNumber == number;
  });
  into.push_back(std::move(c));
}

bool Prefs::Apply(const Change& c, std::string& why) {
  using Op = Change::Op;
  static const char* const kSql[] = {
      "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
      // Only a 32-bit integer is a number of ours to keep: anything else reads
      // as absent and is replaced.
      "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = CASE WHEN "
      "typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647 AND value > excluded.value "
      "THEN value ELSE excluded.value END",
      "INSERT INTO texts(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
      "DELETE FROM prefs WHERE key = ?1",
      "DELETE FROM texts WHERE key = ?1",
  };
  const int first = c.op == Op::kSetInt ? 0 : c.op == Op::kRaiseInt ? 1 : c.op == Op::kSetText ? 2 : 3;
  const int last = c.op == Op::kDelete ? 4 : first;
  for (int i = first; i <= last; ++i) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, kSql[i], -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, c.key.c_str(), int(c.key.size()), SQLITE_TRANSIENT);
      if (c.op == Op::kSetText)
        sqlite3_bind_text(st, 2, c.text.c_str(), int(c.text.size()), SQLITE_TRANSIENT);
      else if (c.op != Op::kDelete)
        sqlite3_bind_int64(st, 2, c.value);
      rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      why = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

bool Prefs::Write(std::vector<Change> changes) {
  if (batchDepth_ > 0) {
    for (Change& c : changes) Queue(batch_, std::move(c));
    return true;
  }
  return Commit(std::move(changes));
}

bool Prefs::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return true;
  std::vector<Change> gathered;
  gathered.swap(batch_);
  return gathered.empty() || Commit(std::move(gathered));
}

bool Prefs::Commit(std::vector<Change> changes) {
  std::vector<Change> all = pending_;
  for (Change& c : changes) Queue(all, std::move(c));
  if (all.empty()) return true;
  std::string why;
  const sqlite3_int64 changedBefore = sqlite3_total_changes64(db_);
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) why = sqlite3_errmsg(db_);
  for (size_t i = 0; ok && i < all.size(); ++i) ok = Apply(all[i], why);
  if (ok) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    ok = rc == SQLITE_OK;
    if (!ok) why = sqlite3_errmsg(db_);
  }
  if (!ok) {
    const int code = sqlite3_extended_errcode(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    pending_ = std::move(all);
    if (!failing_) {
      failing_ = true;
      std::string keys;
      for (const Change& c : pending_) keys += (keys.empty() ? "" : ", ") + c.key;
      log::Error("preference write failed (" + why + "); kept in memory and tried again with the next write: " +
                 keys);
      if (onTrouble_) onTrouble_((code & 0xFF) == SQLITE_FULL ? Trouble::kFull : Trouble::kFailed);
    }
    return false;
  }
  const size_t caughtUp = pending_.size();
  pending_.clear();
  for (Change& c : all)
    if (c.op == Change::Op::kSetInt || c.op == Change::Op::kRaiseInt) reportedBad_.erase(c.key);
  // Removing what is not there writes nothing.
  if (onWrite_ && sqlite3_total_changes64(db_) != changedBefore) onWrite_();
  if (failing_) {
    failing_ = false;
    log::Info("preference store written again; " + std::to_string(caughtUp) + " earlier changes now stored");
    if (onTrouble_) onTrouble_(Trouble::kRecovered);
  } else if (inMemoryForFile_ && !notKeptSaid_) {
    notKeptSaid_ = true;
    if (onTrouble_) onTrouble_(Trouble::kNotKept);
  }
  return true;
}

}  // namespace eng
