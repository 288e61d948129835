#pragma once
// The command language of the database endpoints: a JavaScript-like method
// chain such as db.collection("x").where({a:_.gt(1)}).limit(5).get().
// Parsed by hand into a Command; nothing is ever evaluated.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cloud {

using Json = nlohmann::ordered_json;

// A reply-level failure: errcode and errmsg of the error envelope.
struct CloudError : std::runtime_error {
  int code;
  CloudError(int c, const std::string& msg) : std::runtime_error(msg), code(c) {}
};

inline constexpr int kInvalidCommand = -502002;
// A command over one of the bounds below; the service's parameter error.
inline constexpr int kInvalidParameter = -501007;

// What one command may ask. They keep every statement far inside SQLite's
// own limits (64 joined tables, 1000-deep expressions, 32766 parameters)
// and every reply and parse small.
inline constexpr size_t kMaxOrderKeys = 8;
inline constexpr size_t kMaxWhereMembers = 16;
inline constexpr size_t kMaxInValues = 100;
inline constexpr size_t kMaxFilterText = 1024;    // bytes of a text compared in where()
inline constexpr size_t kMaxMemberName = 128;     // bytes of a member name
inline constexpr size_t kMaxRecords = 1000;       // records in one add()
inline constexpr size_t kMaxRecordBytes = 16 << 10;  // one record as JSON text
inline constexpr size_t kMaxValues = 20000;       // values (scalars, arrays, objects) in one command

enum class CmpOp { Eq, Neq, Gt, Gte, Lt, Lte, In, Nin };

struct Condition {
  std::string member;
  CmpOp op;
  Json value;  // a scalar, or an array of scalars for In/Nin
};

struct OrderKey {
  std::string member;
  bool desc;
};

enum class Action { Get, Count, Remove, Add };

struct Command {
  std::string collection;
  std::optional<std::string> doc_id;
  bool has_where = false;
  std::vector<Condition> where;
  std::optional<int64_t> limit;
  std::optional<int64_t> skip;
  std::vector<OrderKey> order;
  Action action = Action::Get;
  std::vector<Json> records;  // for add: objects, in the order given
};

inline constexpr int kMaxDepth = 32;

// Throws CloudError(kInvalidCommand, "invalid command: ...") on anything it
// does not accept, CloudError(kInvalidParameter, ...) past a bound above.
Command parse_command(std::string_view text);

// True when text is well-formed UTF-8 without surrogates or overlong forms.
bool valid_utf8(std::string_view text);

}  // namespace cloud
