/*
 * Checks finished games and turns a list of them into one text and back. Encoding and decoding
 * both go through Invalid, so a record that breaks its rules is neither written nor accepted.
 * KeepRecord is a full read, change and write of the stored text: it decodes the list, removes the
 * game being replaced, puts the new record first and encodes everything again. The moves
 * themselves are written and read by the step notation.
 */
#include "game/records/game_log.h"

#include <algorithm>
#include <charconv>

#include "contract/pref_keys.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/records/notation.h"
#include "engine/strings.h"

namespace zorvat::records {
namespace {

// Compared with the whole first line of the stored text, so changing it makes every list already
// stored unreadable.
constexpr std::string_view kMagic = "zorvat-records 1";
constexpr int kStartPieces = 32;
// 9999-12-31 23:59:59 UTC: a date beyond it is damage, not a game.
constexpr int64_t kLastDate = 253402300799;

// These names are part of the stored text: after a rename, an old record with the former name is
// damaged, and with it its whole list.
constexpr struct {
  Ending ending;
  std::string_view name;
} kEndings[] = {{Ending::kOnePiece, "won"}, {Ending::kNoMove, "stuck"}, {Ending::kGivenUp, "quit"}};

std::string_view NameOf(Ending e) {
  for (const auto& row : kEndings)
    if (row.ending == e) return row.name;
  return "";
}

using eng::Split;

// `name=value`, the value after the '=' in `*value`.
bool Field(std::string_view field, std::string_view name, std::string_view* value) {
  // The size test also guarantees that there is a character at name.size() to compare with '='.
  // "seed=" passes with an empty value, "seed" alone fails.
  if (field.size() <= name.size() || field.substr(0, name.size()) != name || field[name.size()] != '=')
    return false;
  *value = field.substr(name.size() + 1);
  return true;
}

// Plain decimal digits only: no sign, no space, no leading '+'.
template <typename T>
bool Number(std::string_view s, T lo, T hi, T* out) {
  // Twenty digits are enough for the largest uint64_t, 18446744073709551615. A twenty-digit number
  // above it is caught below, where from_chars reports the overflow.
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

std::optional<Record> ReadLine(std::string_view line) {
  // The fields are read by position, so their order here must match the order EncodeRecords
  // writes.
  const std::vector<std::string_view> f = Split(line, ';');
  if (f.size() != 6) return std::nullopt;
  std::string_view v;
  Record r;
  int mode = 0;
  // The range is checked before the cast, so the mode is one of the three known values.
  if (!Field(f[0], "mode", &v) || !Number(v, 1, 3, &mode)) return std::nullopt;
  r.game.mode = static_cast<solver::Mode>(mode);
  if (!Field(f[1], "seed", &v) || !Number<uint64_t>(v, 0, UINT64_MAX, &r.game.seed)) return std::nullopt;
  if (!Field(f[2], "date", &v) || !Number<int64_t>(v, 0, kLastDate, &r.date)) return std::nullopt;
  if (!Field(f[3], "end", &v)) return std::nullopt;
  bool known = false;
  for (const auto& row : kEndings)
    if (row.name == v) {
      r.ending = row.ending;
      known = true;
    }
  if (!known) return std::nullopt;
  if (!Field(f[4], "result", &v) || !Number(v, 0, kMaxScore, &r.result)) return std::nullopt;
  // A step takes two characters, so the length bounds the step count before anything is decoded or
  // allocated.
  if (!Field(f[5], "moves", &v) || v.size() > 2 * kMaxSteps) return std::nullopt;
  std::optional<std::vector<Step>> steps = ReadSteps(v);
  if (!steps) return std::nullopt;
  r.game.steps = std::move(*steps);
  // Fields that are fine alone must also agree: outside the endless mode, ten jumps with result=20
  // are refused, since 32 - 10 leaves 22.
  if (Invalid(r)) return std::nullopt;
  return r;
}

}  // namespace

std::optional<std::string> Invalid(const Record& r) {
  const int mode = static_cast<int>(r.game.mode);
  if (mode < 1 || mode > 3) return "no such mode";
  if (r.game.steps.empty()) return "no step";  // a game is kept from its first move
  if (r.game.steps.size() > kMaxSteps) return "too many steps";
  std::string probe;
  // The text written to probe is thrown away; only whether every step has a notation matters.
  // EncodeRecords relies on this when it ignores the return value of AppendSteps.
  if (!AppendSteps(r.game.steps, &probe)) return "a step the game cannot make";
  if (r.date < 0 || r.date > kLastDate) return "bad date";
  if (r.game.mode == solver::Mode::kEndless) {
    // It refills: never down to one piece; the result is the score.
    if (r.ending == Ending::kOnePiece) return "endless game won by one piece";
    if (r.result < 0 || r.result > kMaxScore) return "bad score";
    return std::nullopt;
  }
  for (const Step& s : r.game.steps)
    if (s.kind != Step::Kind::kJump) return "a token outside the endless mode";
  // Each kill takes one piece and nothing comes back.
  if (size_t(kStartPieces) <= r.game.steps.size() || r.result != kStartPieces - int(r.game.steps.size()))
    return "pieces left do not match the moves";
  // Holds in both directions: 31 jumps leave one piece and must be marked as won, while 30 jumps
  // leave two and must not be.
  if ((r.ending == Ending::kOnePiece) != (r.result == 1)) return "ending does not match the pieces left";
  return std::nullopt;
}

bool AddNewest(std::vector<Record>& newestFirst, Record r) {
  if (Invalid(r)) return false;
  newestFirst.insert(newestFirst.begin(), std::move(r));
  // The list is newest first, so cutting the tail drops the oldest.
  if (newestFirst.size() > kKeptRecords) newestFirst.resize(kKeptRecords);
  return true;
}

std::string EncodeRecords(const std::vector<Record>& newestFirst) {
  std::string s(kMagic);
  size_t kept = 0;
  for (const Record& r : newestFirst) {
    // A record that would not read back is left out rather than damaging
    // the whole list.
    if (kept == kKeptRecords || Invalid(r)) continue;
    // Counts only the records written, so skipped ones do not use up the limit.
    ++kept;
    // The line break comes before each record, so the text does not end in one, and an empty list
    // is the version line alone.
    s += "\nmode=" + std::to_string(static_cast<int>(r.game.mode)) + ";seed=" + std::to_string(r.game.seed) +
         ";date=" + std::to_string(r.date) + ";end=" + std::string(NameOf(r.ending)) +
         ";result=" + std::to_string(r.result) + ";moves=";
    AppendSteps(r.game.steps, &s);
  }
  return s;
}

std::optional<std::vector<Record>> DecodeRecords(std::string_view text, std::string* why) {
  auto fail = [why](std::string reason) -> std::optional<std::vector<Record>> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  std::vector<Record> out;
  if (text.empty()) return out;  // never written
  // Without a line break find gives npos and substr takes the whole text, so a bare version line
  // is accepted as an empty list.
  if (text.substr(0, text.find('\n')) != kMagic) return fail("not a record list of this version");
  const std::vector<std::string_view> lines = Split(text, '\n');
  // Older ones than the newest 100 are dropped unread.
  const size_t n = std::min(lines.size() - 1, kKeptRecords);
  for (size_t i = 1; i <= n; ++i) {
    std::optional<Record> r = ReadLine(lines[i]);
    if (!r) return fail("record " + std::to_string(i) + " is damaged");
    out.push_back(std::move(*r));
  }
  return out;
}

std::vector<Record> LoadRecords(const eng::Prefs& prefs) {
  std::string why;
  if (std::optional<std::vector<Record>> list = DecodeRecords(prefs.GetText(prefkey::kGameRecords), &why))
    return std::move(*list);
  eng::log::Error("game records ignored: " + why);
  return {};
}

bool KeepRecord(eng::Prefs& prefs, const Record& r, const Game* replaces) {
  // Refused before the store is read, so an invalid record changes nothing, not even the game it
  // was meant to replace.
  if (Invalid(r)) return false;
  const std::string text = prefs.GetText(prefkey::kGameRecords);
  std::string why;
  std::vector<Record> list;
  if (std::optional<std::vector<Record>> read = DecodeRecords(text, &why)) {
    list = std::move(*read);
  } else {
    eng::log::Error("game records ignored: " + why);
    if (prefs.GetText(prefkey::kGameRecordsDamaged).empty() && !prefs.SetText(prefkey::kGameRecordsDamaged, text))
      return false;  // no copy aside: the damaged list stays as it is
  }
  // The search runs from the newest and stops at the first match, so at most one record goes. It
  // must come before AddNewest: the new record may hold the same game and would be found first.
  // Removing first also frees a place, so a full list of 100 loses no other record.
  if (replaces)
    if (auto it = std::find_if(list.begin(), list.end(), [&](const Record& k) { return k.game == *replaces; });
        it != list.end())
      list.erase(it);
  AddNewest(list, r);
  return prefs.SetText(prefkey::kGameRecords, EncodeRecords(list));
}

}  // namespace zorvat::records
