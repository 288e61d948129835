#pragma once
// Records of every collection in one SQLite file, plus a side table of each
// record's top-level scalar members so filters and orders run on indexes.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "query.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cloud {

enum class Op { Query, Add, Delete, Count };

inline constexpr int kSystemError = -501001;
inline constexpr int kRequestFailed = -502001;
inline constexpr int kNoCollection = -502005;
inline constexpr int64_t kDefaultLimit = 10;
inline constexpr int64_t kMaxLimit = 1000;
// The records of one reply, as JSON texts; a query past it is refused.
inline constexpr size_t kMaxReplyBytes = 1 << 20;

class Store {
 public:
  // path may be ":memory:". Collections in `configured` exist even when empty.
  Store(const std::string& path, std::vector<std::string> configured);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Runs one command for the endpoint `op`; returns the success reply or
  // throws CloudError. A refused command leaves the store unchanged.
  Json execute(Op op, std::string_view command);
  Json execute(Op op, const Command& command);

  // EXPLAIN QUERY PLAN lines of every statement a command runs.
  std::vector<std::string> explain(Op op, std::string_view command);

  // A digest of everything stored, to prove a command changed nothing.
  uint64_t checksum();

  // Rows written so far, including writes later rolled back: when it has not
  // moved, nothing changed, and the costly checksum can be skipped.
  int64_t rows_written();

 private:
  using Param = std::variant<int64_t, double, std::string>;
  struct Sql {
    std::string text;
    std::vector<Param> params;
  };
  class Stmt;

  Json run(Op op, const Command& cmd);
  Json do_query(const Command& cmd);
  Json do_count(const Command& cmd);
  Json do_delete(const Command& cmd);
  Json do_add(const Command& cmd);

  bool collection_exists(const std::string& name);
  int64_t collection_size(const std::string& name);
  void append_conditions(const Command& cmd, Sql& sql);
  void append_condition(const std::string& coll, const Condition& c, Sql& sql);
  int64_t count_matching(const Command& cmd);

  sqlite3_stmt* prepare(const std::string& text);
  Stmt statement(const Sql& sql);
  void exec(const char* text);

  sqlite3* db_ = nullptr;
  std::set<std::string> configured_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  std::vector<std::string>* trace_ = nullptr;
  std::mutex mu_;
};

}  // namespace cloud
