/*
 * Runs parsed document commands against one SQLite connection. execute() parses, takes mu_ and
 * calls run(), which checks that the action fits the endpoint and hands it to do_add, do_query,
 * do_count or do_delete; these build Sql (text plus parameters in the order of their question
 * marks) and pass it through statement(), which binds it on a cached or one-off prepared
 * statement. records holds whole bodies, fields one row per top-level member for filters and
 * sorting, while members and collections hold counts that do_add and do_delete must keep in step
 * with the rows, in the same transaction.
 */
#include "store.h"

#include <sqlite3.h>

#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cloud {

namespace {

// The game's commands have a handful of shapes with a few parameters each;
// only such statements are kept, so the cache stays within a few MB.
constexpr size_t kMaxCachedStatements = 128;
constexpr size_t kMaxCachedParams = 24;

// Member kinds; their numeric order is the sort order across types
// (missing < null < numbers < strings < objects/arrays < booleans).
enum Kind : int64_t { kNull = 1, kNumber = 2, kString = 3, kComposite = 4, kBool = 5 };

// Arrays and objects fall through to kComposite. do_add stores a row for them without a value, so
// they count as present and sort by kind alone.
int64_t kind_of(const Json& v) {
  if (v.is_null()) return kNull;
  if (v.is_boolean()) return kBool;
  if (v.is_number()) return kNumber;
  if (v.is_string()) return kString;
  return kComposite;
}

// SQLite's own message goes to stderr; the CloudError carries only a generic text.
[[noreturn]] void system_error(const std::string& what) {
  std::fprintf(stderr, "zorvat-cloud: database error: %s\n", what.c_str());
  throw CloudError(kSystemError, "system error");
}

// Sixteen random bytes become 32 hex digits, high half first: the byte 0xA7 gives "a7". A failing
// generator throws, so no id is made from unfilled bytes.
std::string random_id() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw CloudError(kSystemError, "system error");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) { out += hex[c >> 4]; out += hex[c & 15]; }
  return out;
}

const char* op_name(Op op) {
  switch (op) {
    case Op::Query: return "databasequery";
    case Op::Add: return "databaseadd";
    case Op::Delete: return "databasedelete";
    case Op::Count: return "databasecount";
  }
  return "";
}

// run() compares the result with the endpoint the command came in on, which ties each action to
// one endpoint.
Op op_for(Action a) {
  switch (a) {
    case Action::Get: return Op::Query;
    case Action::Count: return Op::Count;
    case Action::Remove: return Op::Delete;
    case Action::Add: return Op::Add;
  }
  return Op::Query;
}

const char* action_name(Action a) {
  switch (a) {
    case Action::Get: return "get()";
    case Action::Count: return "count()";
    case Action::Remove: return "remove()";
    case Action::Add: return "add()";
  }
  return "";
}

}  // namespace

// A cached prepared statement with its parameters bound; reset on destruction.
class Store::Stmt {
 public:
  // `owned`: not from the cache; finalized here.
  explicit Stmt(sqlite3_stmt* s, bool owned = false) : s_(s), owned_(owned) {}
  // statement() returns a Stmt by value. The source is nulled so that its destructor doesn't reset
  // or finalize the handle the new object now holds.
  Stmt(Stmt&& o) noexcept : s_(o.s_), owned_(o.owned_) { o.s_ = nullptr; }
  ~Stmt() {
    if (!s_) return;
    if (owned_) sqlite3_finalize(s_);
    else { sqlite3_reset(s_); sqlite3_clear_bindings(s_); }
  }
  // Parameter positions start at 1 in SQLite, so callers pass their vector index plus one.
  void bind(int i, const Param& p) {
    int rc;
    if (auto* n = std::get_if<int64_t>(&p)) rc = sqlite3_bind_int64(s_, i, *n);
    else if (auto* d = std::get_if<double>(&p)) rc = sqlite3_bind_double(s_, i, *d);
    else {
      auto& t = std::get<std::string>(p);
      // SQLITE_TRANSIENT makes SQLite copy the text: the Sql that owns it is often a temporary,
      // gone before the first step().
      rc = sqlite3_bind_text(s_, i, t.data(), int(t.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) system_error(sqlite3_errstr(rc));
  }
  // True while rows come; throws on errors.
  bool step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The low byte is the primary code, so extended codes match too: 2067 (unique constraint) &
    // 0xFF is 19, SQLITE_CONSTRAINT. It is thrown as a plain int, which do_add catches to report a
    // duplicate _id.
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) throw rc;
    system_error(sqlite3_errmsg(sqlite3_db_handle(s_)));
  }
  int64_t integer(int col) { return sqlite3_column_int64(s_, col); }
  sqlite3_stmt* raw() const { return s_; }
  std::string text(int col) {
    // The text is fetched before its length, because sqlite3_column_text may convert the value and
    // sqlite3_column_bytes then counts the converted form. NULL reads as an empty string.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return p ? std::string(p, sqlite3_column_bytes(s_, col)) : std::string();
  }

 private:
  sqlite3_stmt* s_;
  bool owned_ = false;
};

namespace {
// SQLite creates its files with 0644 less the umask, and gives -wal and
// -shm the main file's mode: make the main file 0600 before it opens it.
void make_private_files(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  // The mode given to open() counts only when the file is created; this narrows a file that was
  // already there.
  int rc = fchmod(fd, 0600);
  // close() may overwrite errno, so the value for the message is saved first.
  int err = errno;
  close(fd);
  if (rc != 0) throw std::runtime_error("cannot make " + path + " private: " + std::strerror(err));
  // Side files left by an earlier run are narrowed as well. Results are ignored since these files
  // often don't exist.
  for (const char* side : {"-wal", "-shm", "-journal"}) chmod((path + side).c_str(), 0600);
}
}  // namespace

Store::Store(const std::string& path, std::vector<std::string> configured)
    : configured_(configured.begin(), configured.end()) {
  make_private_files(path);
  // NOMUTEX turns off SQLite's own locking of the connection, so public methods must hold mu_
  // whenever they touch db_.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open usually still hands back a handle, which has to be closed; its message is
    // copied out before that. Closing a null handle does nothing.
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  // In WAL mode with synchronous=NORMAL, a power loss can undo the latest commits but does not
  // corrupt the file.
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec("CREATE TABLE IF NOT EXISTS collections(name TEXT PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID");
  exec("CREATE TABLE IF NOT EXISTS records(rid INTEGER PRIMARY KEY, coll TEXT NOT NULL, id TEXT NOT NULL,"
       " body TEXT NOT NULL, UNIQUE(coll, id))");
  exec("CREATE INDEX IF NOT EXISTS records_by_coll ON records(coll)");
  // v has no declared type, so numbers stay numbers and texts stay texts.
  exec("CREATE TABLE IF NOT EXISTS fields(rec INTEGER NOT NULL, name TEXT NOT NULL, coll TEXT NOT NULL,"
       " kind INTEGER NOT NULL, v, PRIMARY KEY(rec, name)) WITHOUT ROWID");
  // The column order serves both uses: coll, name and kind are fixed by equality and v is then a
  // range, or coll and name are fixed and rows come out sorted by kind and v.
  exec("CREATE INDEX IF NOT EXISTS fields_by_value ON fields(coll, name, kind, v)");
  // How many records of a collection have a member: when all do, an order
  // on it can be read straight off the index.
  exec("CREATE TABLE IF NOT EXISTS members(coll TEXT NOT NULL, name TEXT NOT NULL, n INTEGER NOT NULL,"
       " PRIMARY KEY(coll, name)) WITHOUT ROWID");
}

Store::~Store() {
  // Statements go first: sqlite3_close refuses with SQLITE_BUSY while any prepared statement is
  // left, and the connection would stay open.
  for (auto& [_, s] : cache_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

void Store::exec(const char* text) {
  char* err = nullptr;
  if (sqlite3_exec(db_, text, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(std::string("sqlite: ") + msg);
  }
}

// The SQL text is the key, so values must travel as parameters; a value written into the text
// would make a new entry each time. The cache keeps ownership of the returned statement.
sqlite3_stmt* Store::prepare(const std::string& text) {
  auto it = cache_.find(text);
  if (it != cache_.end()) return it->second;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, text.c_str(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
    system_error(sqlite3_errmsg(db_));
  // Shapes vary with the number of conditions; keep the cache bounded.
  if (cache_.size() >= kMaxCachedStatements) {
    // Emptying the cache finalizes every statement in it, so no Stmt from the cache may be alive
    // when statement() is called again. That is why callers close a scope around a read before
    // they issue the next statement. The new statement is not in the map yet and survives.
    for (auto& [_, old] : cache_) sqlite3_finalize(old);
    cache_.clear();
  }
  cache_.emplace(text, s);
  return s;
}

Store::Stmt Store::statement(const Sql& sql) {
  if (trace_) {
    sqlite3_stmt* e = nullptr;
    std::string text = "EXPLAIN QUERY PLAN " + sql.text;
    if (sqlite3_prepare_v2(db_, text.c_str(), -1, &e, nullptr) == SQLITE_OK) {
      {
        // The plan statement is not owned by this Stmt, which only resets it; the inner block ends
        // first so that the finalize below comes after that reset.
        Stmt es(e);
        for (size_t i = 0; i < sql.params.size(); ++i) es.bind(int(i + 1), sql.params[i]);
        while (es.step()) trace_->push_back(es.text(3));
      }
      sqlite3_finalize(e);
    }
  }
  // A wide filter (many _.in elements) makes a large statement of a shape
  // rarely seen again: it is not kept.
  if (sql.params.size() > kMaxCachedParams) {
    // For example, a query with no order and an in-list of 30 strings binds the collection, then
    // collection, member, kind and 30 values, then limit and offset: 36 parameters, above the 24
    // allowed in the cache.
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.text.c_str(), int(sql.text.size()), &s, nullptr) != SQLITE_OK)
      system_error(sqlite3_errmsg(db_));
    Stmt st(s, true);
    for (size_t i = 0; i < sql.params.size(); ++i) st.bind(int(i + 1), sql.params[i]);
    return st;
  }
  Stmt st(prepare(sql.text));
  for (size_t i = 0; i < sql.params.size(); ++i) st.bind(int(i + 1), sql.params[i]);
  return st;
}

Json Store::execute(Op op, std::string_view command) {
  Command cmd = parse_command(command);
  return execute(op, cmd);
}

Json Store::execute(Op op, const Command& cmd) {
  std::lock_guard lock(mu_);
  return run(op, cmd);
}

std::vector<std::string> Store::explain(Op op, std::string_view command) {
  Command cmd = parse_command(command);
  std::lock_guard lock(mu_);
  std::vector<std::string> lines;
  // The command is really executed while its plans are collected, so explaining an add or a remove
  // changes the data.
  trace_ = &lines;
  try {
    run(op, cmd);
  } catch (...) {
    // trace_ points at a local vector and must not outlive this call, whichever way it ends.
    trace_ = nullptr;
    throw;
  }
  trace_ = nullptr;
  return lines;
}

Json Store::run(Op op, const Command& cmd) {
  // Checked before any table is read: a count() sent to the query endpoint is refused even if its
  // collection doesn't exist.
  if (op_for(cmd.action) != op)
    throw CloudError(kInvalidCommand, std::string("invalid command: ") + action_name(cmd.action) + " sent to " +
                                          op_name(op));
  // An add skips the existence check because do_add creates the collection's row when there is
  // none.
  if (cmd.action == Action::Add) return do_add(cmd);
  if (!collection_exists(cmd.collection)) throw CloudError(kNoCollection, "collection not exists");
  switch (cmd.action) {
    case Action::Get: return do_query(cmd);
    case Action::Count: return do_count(cmd);
    case Action::Remove: return do_delete(cmd);
    case Action::Add: break;
  }
  return do_add(cmd);
}

bool Store::collection_exists(const std::string& name) {
  // A row in collections is enough, whatever its count, so a collection emptied by remove() still
  // exists.
  if (configured_.count(name)) return true;
  Stmt st = statement({"SELECT 1 FROM collections WHERE name=?", {name}});
  return st.step();
}

int64_t Store::collection_size(const std::string& name) {
  Stmt st = statement({"SELECT n FROM collections WHERE name=?", {name}});
  return st.step() ? st.integer(0) : 0;
}

namespace {

// Only parser output reaches here: numbers are int64 or finite doubles.
std::variant<int64_t, double, std::string> param_of(const Json& v) {
  // Booleans become 0 or 1 and are told from numbers by their kind. Integers and doubles may share
  // the v column, since SQLite compares them by numeric value. Null, arrays and objects have no
  // form here; do_add tests for them before it calls this.
  if (v.is_boolean()) return int64_t(v.get<bool>() ? 1 : 0);
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number()) return v.get<double>();
  return v.get<std::string>();
}

Command with_doc_filter(const Command& cmd) {
  Command c = cmd;
  // doc() replaces whatever where() held with one equality on _id, so the rest of the code knows
  // only conditions.
  if (c.doc_id) c.where = {Condition{"_id", CmpOp::Eq, Json(*c.doc_id)}};
  return c;
}

}  // namespace

void Store::append_condition(const std::string& coll, const Condition& c, Sql& sql) {
  // Opens a subselect on fields and pushes its two parameters. The clause is left open: the caller
  // adds the rest, the closing parenthesis and any further parameters, in the order of the
  // question marks.
  auto sub = [&](const char* clause) {
    sql.text += "(SELECT rec FROM fields WHERE coll=? AND name=? AND ";
    sql.text += clause;
    sql.params.push_back(coll);
    sql.params.push_back(c.member);
  };
  // Null equality follows MongoDB: a missing member counts as null.
  auto null_eq = [&](bool negate) {
    // Equal to null is "not among the records with a non-null value", which takes in records with
    // no row for the member. Not equal is the plain IN.
    sql.text += negate ? "r.rid IN " : "r.rid NOT IN ";
    sub("kind<>1)");
  };
  auto value_cmp = [&](const Json& v, const char* op) {
    // Fixing the kind keeps a comparison within one type: a greater-than 5 never matches strings,
    // though SQLite sorts all texts after numbers.
    sql.text += "r.rid IN ";
    sub("kind=? AND v");
    sql.text += op;
    sql.text += "?)";
    sql.params.push_back(kind_of(v));
    sql.params.push_back(param_of(v));
  };
  auto in_list = [&](const Json& list) {
    // Indexed by Kind, whose values run from 1 to 5; slot 0 stays empty.
    std::vector<const Json*> by_kind[6];
    bool has_null = false;
    for (auto& e : list) {
      if (e.is_null()) has_null = true;
      else by_kind[kind_of(e)].push_back(&e);
    }
    bool any = false;
    // Starting from 0 (false) makes an empty list match nothing, and its negation match
    // everything. The list [1, "a", null] becomes (0 OR r.rid IN (subselect with (kind=? AND v IN
    // (?)) OR (kind=? AND v IN (?))) OR r.rid NOT IN (subselect with kind<>1)).
    sql.text += "(0";
    for (int k = 0; k < 6; ++k) {
      if (by_kind[k].empty()) continue;
      if (!any) { sql.text += " OR r.rid IN "; sub("("); any = true; }
      else sql.text += " OR ";
      sql.text += "(kind=? AND v IN (";
      sql.params.push_back(int64_t(k));
      for (size_t i = 0; i < by_kind[k].size(); ++i) {
        sql.text += i ? ",?" : "?";
        sql.params.push_back(param_of(*by_kind[k][i]));
      }
      sql.text += "))";
    }
    if (any) sql.text += "))";
    if (has_null) { sql.text += " OR "; null_eq(false); }
    sql.text += ")";
  };

  switch (c.op) {
    case CmpOp::Eq:
      if (c.value.is_null()) null_eq(false); else value_cmp(c.value, "=");
      break;
    case CmpOp::Neq:
      // Negating the whole membership test, not the operator, lets records without the member or
      // with another type match as well.
      if (c.value.is_null()) null_eq(true);
      else { sql.text += "NOT "; value_cmp(c.value, "="); }
      break;
    case CmpOp::Gt: value_cmp(c.value, ">"); break;
    case CmpOp::Gte: value_cmp(c.value, ">="); break;
    case CmpOp::Lt: value_cmp(c.value, "<"); break;
    case CmpOp::Lte: value_cmp(c.value, "<="); break;
    case CmpOp::In: in_list(c.value); break;
    case CmpOp::Nin: sql.text += "NOT "; in_list(c.value); break;
  }
}

void Store::append_conditions(const Command& cmd, Sql& sql) {
  for (auto& c : cmd.where) {
    sql.text += " AND ";
    append_condition(cmd.collection, c, sql);
  }
}

int64_t Store::count_matching(const Command& cmd) {
  if (cmd.where.empty()) return collection_size(cmd.collection);
  if (cmd.where.size() == 1) {
    // One positive comparison: count index entries, no record lookups.
    const Condition& c = cmd.where[0];
    const char* op = nullptr;
    switch (c.op) {
      case CmpOp::Eq: op = c.value.is_null() ? nullptr : "="; break;
      case CmpOp::Gt: op = ">"; break;
      case CmpOp::Gte: op = ">="; break;
      case CmpOp::Lt: op = "<"; break;
      case CmpOp::Lte: op = "<="; break;
      default: break;
    }
    if (op) {
      // fields has one row for each record and member, so counting rows counts records. Negated
      // and null tests can't be counted this way, because records without the member have no row;
      // they go through records below.
      Sql sql{std::string("SELECT count(*) FROM fields WHERE coll=? AND name=? AND kind=? AND v") + op + "?",
              {cmd.collection, c.member, kind_of(c.value), param_of(c.value)}};
      Stmt st = statement(sql);
      st.step();
      return st.integer(0);
    }
  }
  Sql sql{"SELECT count(*) FROM records r WHERE r.coll=?", {cmd.collection}};
  append_conditions(cmd, sql);
  Stmt st = statement(sql);
  st.step();
  return st.integer(0);
}

Json Store::do_count(const Command& cmd) {
  Json reply = {{"errcode", 0}, {"errmsg", "ok"}};
  reply["count"] = count_matching(cmd);
  return reply;
}

Json Store::do_query(const Command& in) {
  Command cmd = with_doc_filter(in);
  // A missing limit gives 10, and 5000 is cut to 1000. doc() names one record, so its limit is 1.
  int64_t limit = cmd.doc_id ? 1 : std::min(cmd.limit.value_or(kDefaultLimit), kMaxLimit);
  int64_t skip = cmd.skip.value_or(0);
  // Total counts all matches, regardless of limit and skip.
  int64_t total = count_matching(cmd);

  bool from_index = false;
  if (cmd.where.empty() && !cmd.order.empty()) {
    Stmt st = statement({"SELECT n FROM members WHERE coll=? AND name=?", {cmd.collection, cmd.order[0].member}});
    // Equal counts mean that every record has a row for the first order member, so the inner join
    // from fields drops none. With 9 of 10 records having it, the tenth would vanish, so the left
    // joins are used instead.
    from_index = st.step() && st.integer(0) == total;
  }

  Sql sql;
  size_t first_join = 0;
  if (from_index) {
    sql.text = "SELECT r.body FROM fields o0 JOIN records r ON r.rid=o0.rec";
    first_join = 1;
  } else {
    sql.text = "SELECT r.body FROM records r";
  }
  for (size_t i = first_join; i < cmd.order.size(); ++i) {
    std::string o = "o" + std::to_string(i);
    // A record without the member keeps its place with a NULL kind, which SQLite sorts before all
    // values.
    sql.text += " LEFT JOIN fields " + o + " ON " + o + ".rec=r.rid AND " + o + ".name=?";
    sql.params.push_back(cmd.order[i].member);
  }
  if (from_index) {
    sql.text += " WHERE o0.coll=? AND o0.name=?";
    sql.params.push_back(cmd.collection);
    sql.params.push_back(cmd.order[0].member);
  } else {
    sql.text += " WHERE r.coll=?";
    // The WHERE parameters are pushed after those of the joins, as the question marks appear in
    // the text.
    sql.params.push_back(cmd.collection);
    append_conditions(cmd, sql);
  }
  sql.text += " ORDER BY ";
  for (size_t i = 0; i < cmd.order.size(); ++i) {
    std::string o = "o" + std::to_string(i);
    const char* dir = cmd.order[i].desc ? " DESC, " : ", ";
    sql.text += o + ".kind" + dir + o + ".v" + dir;
  }
  // The row id settles ties, so equal records keep one order from page to page.
  sql.text += "r.rid LIMIT ? OFFSET ?";
  sql.params.push_back(limit);
  sql.params.push_back(skip);

  Json data = Json::array();
  Stmt st = statement(sql);
  size_t bytes = 0;
  while (st.step()) {
    bytes += size_t(sqlite3_column_bytes(st.raw(), 0));
    // Checked before the record is added, so data never holds more than the bound.
    if (bytes > kMaxReplyBytes)
      throw CloudError(kInvalidParameter, "invalid parameter: the records asked for exceed " +
                                              std::to_string(kMaxReplyBytes) + " bytes; ask for fewer (limit)");
    data.push_back(st.text(0));
  }

  Json reply = {{"errcode", 0}, {"errmsg", "ok"}};
  reply["pager"] = {{"Offset", skip}, {"Limit", limit}, {"Total", total}};
  reply["data"] = std::move(data);
  return reply;
}

namespace {
// Commits on success, rolls back when left by an exception.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    // IMMEDIATE takes the write lock at once, so the reads that follow can't be outdated by
    // another writer. If this throws, the destructor doesn't run and no ROLLBACK is sent.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) system_error(sqlite3_errmsg(db_));
  }
  void commit() {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) system_error(sqlite3_errmsg(db_));
    done_ = true;
  }
  ~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};
}  // namespace

Json Store::do_delete(const Command& in) {
  Command cmd = with_doc_filter(in);
  // Without this, an empty condition list would select the whole collection.
  if (cmd.where.empty())
    throw CloudError(kInvalidCommand, "invalid command: remove() needs a where() filter or doc()");
  Transaction tx(db_);
  // Row ids are gathered first, so that no select is still reading the tables while rows are
  // deleted from them.
  std::vector<int64_t> rids;
  {
    Sql sql{"SELECT r.rid FROM records r WHERE r.coll=?", {cmd.collection}};
    append_conditions(cmd, sql);
    Stmt st = statement(sql);
    while (st.step()) rids.push_back(st.integer(0));
  }
  std::unordered_map<std::string, int64_t> lost;
  for (int64_t rid : rids) {
    {
      // Member names must be read before their rows go; each adds one to what the collection loses
      // for that name.
      Stmt st = statement({"SELECT name FROM fields WHERE rec=?", {rid}});
      while (st.step()) ++lost[st.text(0)];
    }
    statement({"DELETE FROM fields WHERE rec=?", {rid}}).step();
    statement({"DELETE FROM records WHERE rid=?", {rid}}).step();
  }
  for (auto& [name, n] : lost)
    statement({"UPDATE members SET n=n-? WHERE coll=? AND name=?", {n, cmd.collection, name}}).step();
  // Names no record has any more are dropped.
  statement({"DELETE FROM members WHERE coll=? AND n<=0", {cmd.collection}}).step();
  statement({"UPDATE collections SET n=n-? WHERE name=?", {int64_t(rids.size()), cmd.collection}}).step();
  tx.commit();
  Json reply = {{"errcode", 0}, {"errmsg", "ok"}};
  reply["deleted"] = int64_t(rids.size());
  return reply;
}

Json Store::do_add(const Command& cmd) {
  Transaction tx(db_);
  Json ids = Json::array();
  std::unordered_map<std::string, int64_t> gained;
  for (const Json& rec : cmd.records) {
    std::string id;
    std::string body;
    auto it = rec.find("_id");
    if (it != rec.end()) {
      // A supplied _id has to be a string; any other type makes get() throw, and the transaction
      // rolls back.
      id = it->get<std::string>();
      body = rec.dump();
    } else {
      id = random_id();
      Json withid = Json::object();
      auto& members = withid.get_ref<Json::object_t&>();
      // Container::emplace_back skips ordered_map's own search for an equal key. No duplicate can
      // arise, as this branch runs only when rec has no _id.
      members.Container::emplace_back("_id", id);
      for (auto& [k, v] : rec.items()) members.Container::emplace_back(k, v);
      body = withid.dump();
    }
    int64_t rid;
    try {
      statement({"INSERT INTO records(coll, id, body) VALUES(?,?,?)", {cmd.collection, id, body}}).step();
      rid = sqlite3_last_insert_rowid(db_);
    } catch (int) {
      // An id repeated within one command fails here too, and the exception undoes the records
      // already inserted.
      throw CloudError(kRequestFailed, "request failed: duplicate _id");
    }
    for (auto& [k, v] : rec.items()) {
      Param value = int64_t(0);
      // Null, arrays and objects get a row with a literal NULL in v, as Param has no null. The row
      // still matters: it counts in members and carries the kind that null tests look at.
      bool has_value = v.is_number() || v.is_string() || v.is_boolean();
      if (has_value) value = param_of(v);
      Sql sql{has_value ? "INSERT INTO fields(rec, name, coll, kind, v) VALUES(?,?,?,?,?)"
                        : "INSERT INTO fields(rec, name, coll, kind, v) VALUES(?,?,?,?,NULL)",
              {rid, k, cmd.collection, kind_of(v)}};
      if (has_value) sql.params.push_back(value);
      statement(sql).step();
      ++gained[k];
    }
    if (it == rec.end()) {
      // rec itself has no _id here, so the loop above made no row for it; without this one, doc()
      // would not find the record.
      statement({"INSERT INTO fields(rec, name, coll, kind, v) VALUES(?,?,?,?,?)",
                 {rid, std::string("_id"), cmd.collection, int64_t(kString), id}}).step();
      ++gained["_id"];
    }
    ids.push_back(id);
  }
  for (auto& [name, n] : gained)
    statement({"INSERT INTO members(coll, name, n) VALUES(?,?,?) ON CONFLICT(coll, name) DO UPDATE SET n=n+excluded.n",
               {cmd.collection, name, n}}).step();
  statement({"INSERT INTO collections(name, n) VALUES(?,?) ON CONFLICT(name) DO UPDATE SET n=n+excluded.n",
             {cmd.collection, int64_t(cmd.records.size())}}).step();
  tx.commit();
  Json reply = {{"errcode", 0}, {"errmsg", "ok"}};
  reply["id_list"] = std::move(ids);
  return reply;
}

int64_t Store::rows_written() {
  std::lock_guard lock(mu_);
  return sqlite3_total_changes64(db_);
}

uint64_t Store::checksum() {
  std::lock_guard lock(mu_);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) { h ^= c; h *= 1099511628211ull; }
    // A closing 0xff, which valid UTF-8 never contains, keeps rows apart: "ab","c" and "a","bc"
    // mix differently.
    h ^= 0xff; h *= 1099511628211ull;
  };
  // The fixed orders make equal contents give equal digests. quote() tells 1 from '1' and turns
  // NULL into text; a bare NULL would make the whole concatenation NULL.
  for (const char* q : {"SELECT rid || ' ' || coll || ' ' || id || ' ' || body FROM records ORDER BY rid",
                        "SELECT rec || ' ' || name || ' ' || kind || ' ' || quote(v) FROM fields ORDER BY rec, name",
                        "SELECT coll || ' ' || name || ' ' || n FROM members ORDER BY coll, name",
                        "SELECT name || ' ' || n FROM collections ORDER BY name"}) {
    Stmt st = statement({q, {}});
    while (st.step()) mix(st.text(0));
  }
  return h;
}

}  // namespace cloud
