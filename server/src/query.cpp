/*
 * Parses the text of a database call, such as db.collection("c").where({...}).get(), into a
 * Command. Lexer checks and decodes the bytes one token ahead; Parser, a recursive-descent parser,
 * walks the chain of calls until a get, count, remove or add ends it. Errors are thrown as
 * CloudError, through fail for bad syntax and too_much for an exceeded bound. Values are counted
 * and nesting is measured while reading, so oversized input stops early. Whether the caller may
 * run the command is not judged here.
 */
#include "query.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_set>

namespace cloud {

// Strict: refuses stray continuation bytes, overlong forms, surrogates and values above 10FFFF. An
// empty text is valid.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c < 0x80) { ++i; continue; }
    int len;
    uint32_t cp;
    // C0 and C1 could only begin overlong two-byte forms, and F5 and up would exceed 10FFFF, so no
    // branch takes them. cp starts with the payload bits of the lead byte.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    // Tested before the loop, so a sequence cut off by the end of the text is not read past it.
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char d = s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
      cp = (cp << 6) | (d & 0x3F);
    }
    // The lead byte alone does not rule out longer overlong forms, so the value must need its
    // length: E0 80 80 decodes to 0 and is refused.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += len;
  }
  return true;
}

namespace {

[[noreturn]] void fail(const std::string& why) {
  throw CloudError(kInvalidCommand, "invalid command: " + why);
}

// Has another code than fail: the text may be well formed and only too large, and the message
// names the bound.
[[noreturn]] void too_much(const std::string& what, size_t bound) {
  throw CloudError(kInvalidParameter, "invalid parameter: " + what + " (at most " + std::to_string(bound) + ")");
}

enum class Tok { End, Ident, String, Number, Punct };

// kind tells which field counts: number for Number, text for Ident, String and Punct. pos is a
// byte offset, used in messages.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier name, decoded string, or the punctuation char
  Json number;
  size_t pos = 0;
};

// Needs cp to be at most 10FFFF and no surrogate; string_literal makes sure of both before it
// calls.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) out += char(cp);
  else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  }
}

// Keeps one token of lookahead in cur_, so the constructor already reads the first token and may
// throw. It holds a view of the text, not a copy, and the text must outlive it.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) { advance(); }
  const Token& peek() const { return cur_; }
  // The following token is read before this one is handed over, so a malformed next token throws
  // here. At the end of the text, further calls keep giving End.
  Token take() { Token t = std::move(cur_); advance(); return t; }

 private:
  static bool ident_start(char c) { return std::isalpha((unsigned char)c) || c == '_' || c == '$'; }
  static bool ident_char(char c) { return ident_start(c) || std::isdigit((unsigned char)c); }

  void advance() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    // A fresh Token replaces what take() moved from and clears the fields of the previous kind.
    cur_ = Token{};
    cur_.pos = i_;
    if (i_ >= s_.size()) { cur_.kind = Tok::End; return; }
    char c = s_[i_];
    if (ident_start(c)) {
      size_t b = i_;
      while (i_ < s_.size() && ident_char(s_[i_])) ++i_;
      cur_.kind = Tok::Ident;
      cur_.text = std::string(s_.substr(b, i_ - b));
    } else if (c == '"' || c == '\'') {
      cur_.kind = Tok::String;
      cur_.text = string_literal(c);
    } else if (c == '-' || std::isdigit((unsigned char)c)) {
      cur_.kind = Tok::Number;
      cur_.number = number_literal();
    } else if (std::string_view("().{}[]:,").find(c) != std::string_view::npos) {
      cur_.kind = Tok::Punct;
      cur_.text = std::string(1, c);
      ++i_;
    } else {
      fail("unexpected character at " + std::to_string(i_));
    }
  }

  // Expects i_ just past the u and leaves it past the four digits. One length test up front covers
  // the whole loop.
  uint32_t hex4() {
    if (i_ + 4 > s_.size()) fail("short \\u escape");
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      char h = s_[i_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= h - '0';
      else if (h >= 'a' && h <= 'f') v |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') v |= h - 'A' + 10;
      else fail("bad \\u escape");
    }
    return v;
  }

  // Either quote opens a string, and the other kind may then stand unescaped inside. Plain
  // stretches are copied in blocks, escapes are decoded one at a time between them.
  std::string string_literal(char quote) {
    ++i_;
    std::string out;
    size_t raw_from = i_;  // raw bytes are checked for UTF-8 in one go
    // Each stretch is checked by itself, so an escape cannot stand in the middle of a multi-byte
    // character.
    auto flush_raw = [&](size_t upto) {
      std::string_view raw = s_.substr(raw_from, upto - raw_from);
      if (!valid_utf8(raw)) fail("invalid UTF-8 in a string");
      out.append(raw);
    };
    while (true) {
      if (i_ >= s_.size()) fail("unterminated string");
      char c = s_[i_];
      if (c == quote) { flush_raw(i_); ++i_; return out; }
      // The cast matters: where char is signed, bytes from 0x80 up are negative and would pass for
      // control characters.
      if ((unsigned char)c < 0x20) fail("control character in a string");
      if (c != '\\') { ++i_; continue; }
      flush_raw(i_);
      ++i_;
      if (i_ >= s_.size()) fail("unterminated string");
      char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = hex4();
          // A low half is valid only straight after a high one, and that case is consumed below.
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone surrogate in a string");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') fail("lone surrogate in a string");
            i_ += 2;
            uint32_t lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail("lone surrogate in a string");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default: fail("unknown escape in a string");
      }
      // The next stretch starts behind the escape, or the escape's own characters would be copied
      // as well.
      raw_from = i_;
    }
  }

  // Follows the JSON form: no leading plus, no 01, and digits are required after a point and in an
  // exponent. A point or an exponent makes a double even of a whole value, so limit(10) is
  // accepted and limit(1e1) is not.
  Json number_literal() {
    size_t b = i_;
    if (s_[i_] == '-') ++i_;
    if (i_ >= s_.size() || !std::isdigit((unsigned char)s_[i_])) fail("bad number");
    if (s_[i_] == '0' && i_ + 1 < s_.size() && std::isdigit((unsigned char)s_[i_ + 1])) fail("bad number");
    while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
    bool integral = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      integral = false;
      ++i_;
      if (i_ >= s_.size() || !std::isdigit((unsigned char)s_[i_])) fail("bad number");
      while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= s_.size() || !std::isdigit((unsigned char)s_[i_])) fail("bad number");
      while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
    }
    // Stops 12abc from being read as a number followed by a name.
    if (i_ < s_.size() && ident_char(s_[i_])) fail("bad number");
    const char* first = s_.data() + b;
    const char* last = s_.data() + i_;
    if (integral) {
      int64_t v = 0;
      auto r = std::from_chars(first, last, v);
      // An integer outside 64 bits is refused, not rounded to a double.
      if (r.ec != std::errc() || r.ptr != last) fail("number out of range");
      return Json(v);
    }
    double d = 0;
    auto r = std::from_chars(first, last, d);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d)) fail("number out of range");
    return Json(d);
  }

  std::string_view s_;
  size_t i_ = 0;
  Token cur_;
};

// Refuses in two ways: a name that is too long throws at once, while an empty or dotted one
// returns false and leaves the wording to the caller.
bool valid_member(const std::string& m) {
  if (m.size() > kMaxMemberName) too_much("member name too long", kMaxMemberName);
  return !m.empty() && m.find('.') == std::string::npos;
}

bool valid_collection(const std::string& c) {
  if (c.empty() || c.size() > 100) return false;
  for (char ch : c)
    if (!(std::isalnum((unsigned char)ch) || ch == '_' || ch == '-')) return false;
  return true;
}

// Each method finds its first token in the lookahead and leaves there the token after its last. A
// Parser serves one command, since neither the lexer's position nor values_ is reset.
class Parser {
 public:
  explicit Parser(std::string_view s) : lex_(s) {}

  // After the collection, each turn of the loop eats one .name(...) call. doc, where, limit, skip
  // and orderBy go round again; get, count, remove and add leave the loop.
  Command parse() {
    Command cmd;
    expect_ident("db");
    expect('.');
    expect_ident("collection");
    expect('(');
    cmd.collection = expect_string();
    expect(')');
    if (!valid_collection(cmd.collection)) fail("invalid collection name");
    bool modified = false;  // any of where/limit/skip/orderBy seen
    while (true) {
      if (lex_.peek().kind == Tok::End) fail("missing get(), count(), remove() or add()");
      expect('.');
      Token name = lex_.take();
      if (name.kind != Tok::Ident) fail("expected a method name");
      const std::string& m = name.text;
      if (m == "doc") {
        // doc() and the modifiers exclude each other: modified catches one that came before, and
        // the doc_id tests in the other branches catch one that comes after.
        if (cmd.doc_id || modified) fail("doc() must come right after collection()");
        expect('(');
        cmd.doc_id = expect_string();
        expect(')');
      } else if (m == "where") {
        if (cmd.doc_id) fail("where() after doc()");
        if (cmd.has_where) fail("where() given twice");
        cmd.has_where = true;
        modified = true;
        expect('(');
        parse_where(cmd);
        expect(')');
      } else if (m == "limit" || m == "skip") {
        if (cmd.doc_id) fail(m + "() after doc()");
        // Refers to the optional inside cmd, so a repeat is noticed by its being filled; limit(0)
        // counts as given too.
        auto& slot = m == "limit" ? cmd.limit : cmd.skip;
        if (slot) fail(m + "() given twice");
        modified = true;
        expect('(');
        Token n = lex_.take();
        if (n.kind != Tok::Number || !n.number.is_number_integer() || n.number.get<int64_t>() < 0)
          fail(m + "() takes a non-negative integer");
        slot = n.number.get<int64_t>();
        expect(')');
      } else if (m == "orderBy") {
        if (cmd.doc_id) fail("orderBy() after doc()");
        modified = true;
        expect('(');
        std::string member = expect_string();
        if (!valid_member(member)) fail("invalid member name in orderBy()");
        expect(',');
        std::string dir = expect_string();
        if (dir != "asc" && dir != "desc") fail("orderBy() direction must be 'asc' or 'desc'");
        expect(')');
        // Tested before the push, so exactly kMaxOrderKeys keys fit. Repeated calls append, so
        // keys keep the order in which they were written.
        if (cmd.order.size() == kMaxOrderKeys) too_much("too many orderBy() keys", kMaxOrderKeys);
        cmd.order.push_back({member, dir == "desc"});
      } else if (m == "get" || m == "count" || m == "remove") {
        if (cmd.doc_id && m == "count") fail("count() after doc()");
        expect('(');
        expect(')');
        cmd.action = m == "get" ? Action::Get : m == "count" ? Action::Count : Action::Remove;
        break;
      } else if (m == "add") {
        if (cmd.doc_id || modified) fail("add() must come right after collection()");
        expect('(');
        parse_add(cmd);
        expect(')');
        cmd.action = Action::Add;
        break;
      } else {
        fail("unknown method " + m.substr(0, 32));
      }
    }
    // Otherwise a further call or a second command after the first would be dropped silently.
    if (lex_.peek().kind != Tok::End) fail("unexpected text after the final call");
    return cmd;
  }

 private:
  void expect(char c) {
    Token t = lex_.take();
    if (t.kind != Tok::Punct || t.text[0] != c) fail(std::string("expected '") + c + "' at " + std::to_string(t.pos));
  }
  void expect_ident(const char* name) {
    Token t = lex_.take();
    if (t.kind != Tok::Ident || t.text != name) fail(std::string("expected ") + name);
  }
  std::string expect_string() {
    Token t = lex_.take();
    if (t.kind != Tok::String) fail("expected a string at " + std::to_string(t.pos));
    return t.text;
  }
  bool peek_punct(char c) const {
    return lex_.peek().kind == Tok::Punct && lex_.peek().text[0] == c;
  }
  // Keys may be bare names or quoted strings; a number is not a key.
  std::string object_key() {
    Token t = lex_.take();
    if (t.kind != Tok::Ident && t.kind != Tok::String) fail("expected a member name");
    return t.text;
  }

  Json scalar_or_fail(const Json& v, const std::string& where) {
    if (v.is_object() || v.is_array()) fail("unsupported value for " + where);
    return v;
  }

  // where({}) is accepted: it sets has_where and adds no condition. After a comma another member
  // must follow, so {a: 1,} is refused.
  void parse_where(Command& cmd) {
    expect('{');
    std::set<std::string> seen;
    if (peek_punct('}')) { lex_.take(); return; }
    while (true) {
      std::string member = object_key();
      if (!valid_member(member)) fail("invalid member name in where()");
      if (!seen.insert(member).second) fail("member given twice in where()");
      // Counted after the insert, so kMaxWhereMembers members still fit.
      if (seen.size() > kMaxWhereMembers) too_much("too many members in where()", kMaxWhereMembers);
      expect(':');
      Condition c{member, CmpOp::Eq, nullptr};
      // Only the bare name _ introduces an operator; a quoted "_" is a String token and stays a
      // plain text to compare with.
      if (lex_.peek().kind == Tok::Ident && lex_.peek().text == "_") {
        lex_.take();
        expect('.');
        Token op = lex_.take();
        if (op.kind != Tok::Ident) fail("expected an operator after _.");
        static const std::pair<const char*, CmpOp> ops[] = {
            {"eq", CmpOp::Eq}, {"neq", CmpOp::Neq}, {"gt", CmpOp::Gt}, {"gte", CmpOp::Gte},
            {"lt", CmpOp::Lt}, {"lte", CmpOp::Lte}, {"in", CmpOp::In}, {"nin", CmpOp::Nin}};
        bool known = false;
        for (auto& [n, o] : ops)
          if (op.text == n) { c.op = o; known = true; }
        if (!known) fail("unsupported operator _." + op.text.substr(0, 32));
        expect('(');
        // The array bound is passed for the sake of in and nin; whether the value suits the
        // operator is checked once it has been read.
        Json v = value(2, kMaxInValues);
        expect(')');
        if (c.op == CmpOp::In || c.op == CmpOp::Nin) {
          if (!v.is_array()) fail("_." + op.text + "() takes an array");
          for (auto& e : v) scalar_or_fail(e, "_." + op.text + "()");
        } else {
          scalar_or_fail(v, "_." + op.text + "()");
          // Null has no order, so gt, gte, lt and lte refuse it; eq and neq can test for it.
          if (v.is_null() && c.op != CmpOp::Eq && c.op != CmpOp::Neq) fail("cannot compare with null");
        }
        c.value = std::move(v);
      } else {
        c.value = scalar_or_fail(value(2), "member " + member.substr(0, 32));
      }
      auto long_text = [](const Json& e) { return e.is_string() && e.get_ref<const std::string&>().size() > kMaxFilterText; };
      // Lengths are in bytes. An array can only have come from in or nin, and its elements are
      // held to the same bound.
      if (long_text(c.value) || (c.value.is_array() && std::any_of(c.value.begin(), c.value.end(), long_text)))
        too_much("text in where() too long", kMaxFilterText);
      cmd.where.push_back(std::move(c));
      if (peek_punct(',')) { lex_.take(); continue; }
      expect('}');
      return;
    }
  }

  void parse_add(Command& cmd) {
    expect('{');
    std::string key = object_key();
    if (key != "data") fail("add() takes {data: ...}");
    expect(':');
    Json data = value(2);
    expect('}');
    // Only the names at the top of a record are measured; deeper ones count towards the record's
    // size. dump cannot meet invalid UTF-8 here, because the lexer has refused it.
    auto check = [](const Json& rec) {
      if (!rec.is_object()) fail("add() data must be an object or an array of objects");
      for (auto& [k, v] : rec.items())
        if (k.size() > kMaxMemberName) too_much("member name too long", kMaxMemberName);
      if (rec.dump().size() > kMaxRecordBytes) too_much("record too large, bytes", kMaxRecordBytes);
      // _id is optional, but must be usable as a text when given.
      auto it = rec.find("_id");
      if (it != rec.end() && (!it->is_string() || it->get_ref<const std::string&>().empty()))
        fail("_id must be a non-empty string");
    };
    if (data.is_array()) {
      if (data.empty()) fail("add() data is empty");
      if (data.size() > kMaxRecords) too_much("too many records in add()", kMaxRecords);
      // The whole batch is checked before the first record is moved into cmd.
      for (auto& r : data) check(r);
      for (auto& r : data) cmd.records.push_back(std::move(r));
    } else {
      check(data);
      cmd.records.push_back(std::move(data));
    }
  }

  // `max_items`: the most elements an array here may have.
  Json value(int depth, size_t max_items = kMaxValues) {
    // Checked on entry, before going deeper, so the bound also limits the recursion on the stack.
    if (depth > kMaxDepth) fail("nested too deeply");
    // One count for the whole command, containers included: [1, 2] counts as 3. Spreading values
    // over several conditions gains nothing.
    if (++values_ > kMaxValues) too_much("too many values in one command", kMaxValues);
    Token t = lex_.take();
    switch (t.kind) {
      case Tok::String: return Json(std::move(t.text));
      case Tok::Number: return std::move(t.number);
      case Tok::Ident:
        if (t.text == "true") return Json(true);
        if (t.text == "false") return Json(false);
        if (t.text == "null") return Json(nullptr);
        fail("unexpected name " + t.text.substr(0, 32));
      case Tok::Punct:
        if (t.text[0] == '[') {
          Json arr = Json::array();
          if (peek_punct(']')) { lex_.take(); return arr; }
          while (true) {
            if (arr.size() == max_items) too_much("too many elements in an array", max_items);
            // max_items is not passed on: it binds the outermost array only, and inner ones have
            // the default.
            arr.push_back(value(depth + 1));
            if (peek_punct(',')) { lex_.take(); continue; }
            expect(']');
            return arr;
          }
        }
        if (t.text[0] == '{') {
          Json obj = Json::object();
          if (peek_punct('}')) { lex_.take(); return obj; }
          // ordered_json looks keys up linearly; a side set keeps wide objects linear.
          std::unordered_set<std::string> keys;
          // Appending to the underlying container skips the search by key that a normal insert
          // makes; keys has already shown that the name is new.
          auto& members = obj.get_ref<Json::object_t&>();
          while (true) {
            std::string k = object_key();
            if (!keys.insert(k).second) fail("member given twice");
            expect(':');
            Json v = value(depth + 1);
            members.Container::emplace_back(std::move(k), std::move(v));
            if (peek_punct(',')) { lex_.take(); continue; }
            expect('}');
            return obj;
          }
        }
        fail("unexpected '" + t.text + "' at " + std::to_string(t.pos));
      case Tok::End: break;
    }
    fail("unexpected end");
  }

  Lexer lex_;
  size_t values_ = 0;
};

}  // namespace

// The text need only live for this call, as the Command owns its strings.
Command parse_command(std::string_view text) {
  return Parser(text).parse();
}

}  // namespace cloud
