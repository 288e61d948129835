#include "game/board/game_record.h"

#include <charconv>
#include <vector>

#include "game/board/rules.h"

namespace zorvat {
namespace {

constexpr std::string_view kMagic = "zorvat-game 1";
constexpr int kMaxTokens = 3;
constexpr int kMaxLevel = 5;
// Far above any real game, low enough that no sum of them overflows.
constexpr int kMaxKills = 100000;
constexpr int kMaxScore = 100000000;

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// A whole field of decimal digits within [lo, hi].
bool ReadInt(std::string_view s, int lo, int hi, int* out) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ReadField(std::string_view field, std::string_view name, int lo, int hi, int* out) {
  if (field.size() <= name.size() + 1 || field.substr(0, name.size()) != name || field[name.size()] != '=')
    return false;
  return ReadInt(field.substr(name.size() + 1), lo, hi, out);
}

}  // namespace

bool IsFinished(const GameRecord& r) { return solver::LegalMoves(r.board).empty(); }

std::string EncodeKept(const GameRecord& r, int mode) {
  std::string s(kMagic);
  s += ";mode=" + std::to_string(mode) + ";score=" + std::to_string(r.score) +
       ";tokens=" + std::to_string(r.tokens) + ";";
  bool first = true;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (!rules::IsHole(x, y)) continue;
      if (!first) s += ',';
      first = false;
      const solver::Piece& p = r.board.cells[x][y];
      if (p.kind == rules::kEmpty)
        s += '-';
      else
        s += std::to_string(p.kind) + '.' + std::to_string(p.level) + '.' + std::to_string(p.kills);
    }
  return s;
}

std::optional<GameRecord> DecodeKept(std::string_view text, int mode, std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<GameRecord> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const std::vector<std::string_view> parts = Split(text, ';');
  if (parts.size() != 5 || parts[0] != kMagic) return fail("not a kept game of this version");
  int storedMode = 0;
  GameRecord r;
  if (!ReadField(parts[1], "mode", 1, 3, &storedMode) || storedMode != mode) return fail("wrong mode");
  if (!ReadField(parts[2], "score", 0, kMaxScore, &r.score)) return fail("bad score");
  if (!ReadField(parts[3], "tokens", 0, kMaxTokens, &r.tokens) || (mode != 3 && r.tokens != 0))
    return fail("bad token count");

  const std::vector<std::string_view> cells = Split(parts[4], ',');
  size_t i = 0;
  int pieces = 0;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (!rules::IsHole(x, y)) continue;
      if (i >= cells.size()) return fail("too few holes");
      const std::string_view cell = cells[i++];
      if (cell == "-") continue;
      const std::vector<std::string_view> f = Split(cell, '.');
      solver::Piece& p = r.board.cells[x][y];
      if (f.size() != 3 || !ReadInt(f[0], rules::kZu, rules::kPao, &p.kind) ||
          !ReadInt(f[1], 1, kMaxLevel, &p.level) || !ReadInt(f[2], 0, kMaxKills, &p.kills))
        return fail("bad piece");
      // Only the endless mode counts kills, levels and soldiers' promotions.
      if (mode != 3 && (p.level != 1 || p.kills != 0)) return fail("bad piece");
      if (mode == 1 && p.kind != rules::kZu) return fail("bad piece");
      ++pieces;
    }
  if (i != cells.size()) return fail("too many holes");
  if (pieces == 0) return fail("no piece");
  return r;
}

}  // namespace zorvat
