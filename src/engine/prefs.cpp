#include "engine/prefs.h"

#include <sqlite3.h>

#include <filesystem>

#include "engine/log.h"

namespace eng {

namespace {
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
}

Prefs::Prefs() { OpenMemory(); }

Prefs::~Prefs() {
  if (db_) sqlite3_close(db_);
}

void Prefs::OpenMemory() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  path_.clear();
  sqlite3_open(":memory:", &db_);
  sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
}

// Opens and checks the file; false (db_ closed) when it is not a usable store.
bool Prefs::OpenDb(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    if (db) sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 2000);
  // A corrupt or foreign file fails here rather than on the first read.
  bool ok = sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_stmt* st = nullptr;
    ok = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs LIMIT 1", -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
      int rc = sqlite3_step(st);
      ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    sqlite3_finalize(st);
  }
  if (!ok) {
    sqlite3_close(db);
    return false;
  }
  if (db_) sqlite3_close(db_);
  db_ = db;
  path_ = path;
  return true;
}

bool Prefs::Open(const std::string& path) {
  namespace fs = std::filesystem;
  if (OpenDb(path)) return true;
  // Keep the unreadable file for the player (or us) to inspect; never overwrite it.
  std::error_code ec;
  std::string aside = path + ".corrupt";
  for (int i = 1; fs::exists(aside, ec); ++i) aside = path + ".corrupt" + std::to_string(i);
  fs::rename(path, aside, ec);
  if (ec) {
    log::Error("preference store " + path + " is unreadable and could not be moved aside (" + ec.message() + "); using defaults, nothing will be saved");
    OpenMemory();
    return false;
  }
  log::Error("preference store " + path + " is unreadable or corrupt; moved aside to " + aside + ", starting with defaults");
  if (OpenDb(path)) return false;
  log::Error("cannot create preference store " + path + "; using defaults, nothing will be saved");
  OpenMemory();
  return false;
}

int Prefs::GetInt(const std::string& key, int def) const {
  sqlite3_stmt* st = nullptr;
  int result = def;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) result = int(sqlite3_column_int64(st, 0));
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

void Prefs::SetInt(const std::string& key, int value) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(
      db_, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
      -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, value);
    rc = sqlite3_step(st);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) log::Error("preference write failed for " + key + ": " + sqlite3_errmsg(db_));
}

void Prefs::DeleteKey(const std::string& key) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
  }
  sqlite3_finalize(st);
}

}  // namespace eng
