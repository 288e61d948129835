/*
 * Decides whether a parsed command may run for the holder of a token, and how fast requests may
 * come. check_command finds the collection in one static table, then judges by action: added
 * records are matched against the table's member rules, a removal must name a player, and reads
 * pass unless the token came from the relay, which has bounds of its own. A refusal is a thrown
 * CloudError, so a normal return means allowed. RateLimiter stands apart: it answers with a bool
 * and keeps one bucket per key under a mutex.
 */
#include "policy.h"

#include <algorithm>

#include "store.h"

namespace cloud {

namespace {

// One record of the ranking or the history, as the game writes it.
const std::vector<MemberRule> kGameRecord = {
    {"userid", MemberKind::Text, true, 128},
    {"nickname", MemberKind::Text, false, 100},
    {"score", MemberKind::Score, true, 0},
    {"time", MemberKind::Time, true, 0},
};

// One record of the daily ranking: the day it was played for, pieces left.
const std::vector<MemberRule> kDailyRecord = {
    {"userid", MemberKind::Text, true, 128},
    {"nickname", MemberKind::Text, false, 100},
    {"day", MemberKind::Day, true, 0},
    {"left", MemberKind::Pieces, true, 0},
    {"score", MemberKind::Score, true, 0},
    {"time", MemberKind::Time, true, 0},
};

constexpr int64_t kBoardPieces = 32;

// For records of the wrong form. not_allowed has a code of its own, so a client can tell a
// malformed record from a forbidden request.
[[noreturn]] void bad_record(const std::string& why) {
  throw CloudError(kInvalidParameter, "invalid parameter: " + why);
}

[[noreturn]] void not_allowed(const std::string& why) {
  throw CloudError(kNoPermission, "no permission: " + why);
}

// Counts the bytes that do not continue a UTF-8 sequence: é is C3 A9, and A9 is a continuation, so
// it counts once. This needs valid UTF-8, which the parser has ensured.
size_t code_points(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// "YYYY-MM-DD HH:MM:SS", as the game stamps a submission; "YYYY-MM-DD"
// alone when `date_only`.
bool well_formed_time(const std::string& t, bool date_only = false) {
  // The exact length makes the fixed offsets below valid.
  if (t.size() != (date_only ? 10 : 19)) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    // The pattern for place i: a separator, or '0' to stand for any digit.
    char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
    if (want == '0' ? !(t[i] >= '0' && t[i] <= '9') : t[i] != want) return false;
  }
  // stoi cannot throw here: the places it reads were just found to be digits.
  auto num = [&](size_t at, size_t n) { return std::stoi(t.substr(at, n)); };
  int y = num(0, 4), mo = num(5, 2), d = num(8, 2);
  int h = date_only ? 0 : num(11, 2), mi = date_only ? 0 : num(14, 2), s = date_only ? 0 : num(17, 2);
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be proved to lie in 1 to 12 before it indexes days below.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The condition adds 1 in February of a leap year: 2024-02-29 passes as 29 <= 28 + 1, while
  // 2100-02-29 fails, 2100 being divisible by 100 but not by 400.
  return d <= days[mo - 1] + (mo == 2 && leap);
}

// Two passes: the first finds members the rule does not know, the second finds missing ones and
// checks the values.
void check_record(const CollectionRule& rule, const Json& rec, Grant grant) {
  for (auto& [k, v] : rec.items()) {
    // _id is in no member table, so it is handled before the lookup. The parser has already
    // checked that it is a non-empty string.
    if (k == "_id") {
      if (grant == Grant::Relay) not_allowed("a page does not choose record ids");
      continue;
    }
    if (std::none_of(rule.members.begin(), rule.members.end(), [&](const MemberRule& m) { return k == m.name; }))
      bad_record("a record of " + std::string(rule.name) + " has no member " + k.substr(0, 32));
  }
  for (const MemberRule& m : rule.members) {
    auto it = rec.find(m.name);
    if (it == rec.end()) {
      if (m.required) bad_record(std::string("a record needs ") + m.name);
      continue;
    }
    switch (m.kind) {
      case MemberKind::Text: {
        if (!it->is_string()) bad_record(std::string(m.name) + " must be a text");
        size_t n = code_points(it->get_ref<const std::string&>());
        // An optional text may be empty, a required one may not: nickname takes 0 to 100
        // characters, userid 1 to 128.
        if ((m.required && n == 0) || n > m.max_chars)
          bad_record(std::string(m.name) + " must have " + (m.required ? "1" : "0") + " to " +
                     std::to_string(m.max_chars) + " characters");
        break;
      }
      case MemberKind::Score:
        // The type test comes first, since get on a string would throw a JSON error instead of
        // CloudError. A score written 5.0 is parsed as a double and so refused.
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > kMaxScore)
          bad_record(std::string(m.name) + " must be a whole number from 0 to " + std::to_string(kMaxScore));
        break;
      case MemberKind::Pieces:
        // A game ends with at least one of its 32 pieces: 0 would top every day.
        if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > kBoardPieces)
          bad_record(std::string(m.name) + " must be a whole number from 1 to " + std::to_string(kBoardPieces));
        break;
      case MemberKind::Time:
        if (!it->is_string() || !well_formed_time(it->get_ref<const std::string&>()))
          bad_record(std::string(m.name) + " must read YYYY-MM-DD HH:MM:SS");
        break;
      case MemberKind::Day:
        if (!it->is_string() || !well_formed_time(it->get_ref<const std::string&>(), true))
          bad_record(std::string(m.name) + " must read YYYY-MM-DD");
        break;
    }
  }
}

// The relay serves pages of the game: it may ask what the game asks, no more.
constexpr int64_t kRelayMaxLimit = 20;
// The daily ranking orders by pieces left, score and time.
constexpr size_t kRelayMaxOrders = 3;

}  // namespace

// Built on the first call and kept until the program ends, so pointers from find_collection stay
// valid. It copies the record tables above, so that call must come after this file's globals are
// initialised.
const std::vector<CollectionRule>& game_collections() {
  static const std::vector<CollectionRule> all = {
      {"zorvat_ranking_list", kGameRecord},
      {"zorvat_rank_history", kGameRecord},
      {"zorvat_daily_ranking", kDailyRecord},
  };
  return all;
}

std::vector<std::string> game_collection_names() {
  std::vector<std::string> out;
  for (auto& c : game_collections()) out.push_back(c.name);
  return out;
}

const CollectionRule* find_collection(const std::string& name) {
  for (auto& c : game_collections())
    if (name == c.name) return &c;
  return nullptr;
}

// An add returns from inside the switch, because the relay checks after it concern filters, limits
// and order, which the parser does not allow on an add.
void check_command(const Command& cmd, Grant grant) {
  const CollectionRule* rule = find_collection(cmd.collection);
  if (!rule) throw CloudError(kNoCollection, "collection not exists");
  const bool relay = grant == Grant::Relay;
  switch (cmd.action) {
    case Action::Add:
      if (relay && cmd.records.size() != 1) not_allowed("a page adds one record at a time");
      for (const Json& rec : cmd.records) check_record(*rule, rec, grant);
      return;
    case Action::Remove: {
      // Naming one player bounds what a removal can reach; a doc() or a
      // filter like _id: _.neq("") could take everyone's records.
      auto named = std::find_if(cmd.where.begin(), cmd.where.end(), [](const Condition& c) {
        // Both userid: "x" and userid: _.eq("x") arrive in this form. _.in(["x"]) does not count,
        // nor does null or an empty text. Other conditions may stand beside it.
        return c.member == "userid" && c.op == CmpOp::Eq && c.value.is_string() &&
               !c.value.get_ref<const std::string&>().empty();
      });
      if (cmd.doc_id || named == cmd.where.end()) not_allowed("a removal names one player: where({userid: \"...\"})");
      break;
    }
    case Action::Get:
    case Action::Count:
      break;
  }
  if (!relay) return;
  if (cmd.doc_id) not_allowed("a page reads by filter, not by doc()");
  // An absent limit counts as 0 and passes; 20 passes, 21 does not.
  if (cmd.action == Action::Get && cmd.limit.value_or(0) > kRelayMaxLimit)
    not_allowed("a page reads at most " + std::to_string(kRelayMaxLimit) + " records at a time");
  if (cmd.order.size() > kRelayMaxOrders)
    not_allowed("a page orders by at most " + std::to_string(kRelayMaxOrders) + " members");
  for (const Condition& c : cmd.where)
    if (c.member != "_id" &&
        std::none_of(rule->members.begin(), rule->members.end(), [&](const MemberRule& m) { return c.member == m.name; }))
      not_allowed("a page filters on the record's members only");
}

// A bucket holds up to burst tokens and regains rate of them a second; a request costs one. With
// rate 10 and burst 20, an empty bucket holds 5 after half a second. scale multiplies both for
// this call, and burst times scale must reach 1 or a limited key never gets through.
bool RateLimiter::allow(const std::string& key, Clock::time_point now, double scale) {
  if (rate_ <= 0) return true;
  const double rate = rate_ * scale, burst = burst_ * scale;
  std::lock_guard lock(mu_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    // Many keys (addresses of a large network, tokens): forget the idle ones,
    // whose buckets are full again anyway.
    if (buckets_.size() >= 8192) {
      for (auto b = buckets_.begin(); b != buckets_.end();) {
        // The refill is worked out here because a stored count is brought up to date only when its
        // own key asks.
        if (b->second.tokens + std::chrono::duration<double>(now - b->second.at).count() * rate >= burst)
          b = buckets_.erase(b);
        else
          ++b;
      }
      // With no idle bucket to drop, a new key is refused, which bounds the map; keys already in
      // it are still served.
      if (buckets_.size() >= 8192) return false;
    }
    it = buckets_.emplace(key, Bucket{burst, now}).first;
  }
  Bucket& b = it->second;
  b.tokens = std::min(burst, b.tokens + std::chrono::duration<double>(now - b.at).count() * rate);
  // Moved on even when the request is then refused: the time up to now has been credited, and
  // would otherwise be credited again.
  b.at = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

}  // namespace cloud
