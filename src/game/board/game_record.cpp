/*
 * Turns a game into one line of fields separated by semicolons, and back. Writing finds each move
 * by comparing neighbouring boards and stores only the opening and the moves. Reading checks the
 * fields one by one, then plays those moves again from the opening to rebuild the boards undo
 * needs. Both directions walk the holes in the same order, x outside and y inside, so an entry's
 * place alone says which hole it describes.
 */
#include "game/board/game_record.h"

#include <charconv>
#include <vector>

#include "game/board/kinds.h"
#include "game/board/modes.h"
#include "game/board/rules.h"
#include "engine/strings.h"

namespace zorvat {
namespace {

// Compared whole with the first field. Together with the field count it picks the layout: 5 fields
// here, 8 with history.
constexpr std::string_view kMagic = "zorvat-game 1";
constexpr int kMaxTokens = 3;
constexpr int kMaxKind = 99;  // bounds the number read; the kinds' table says which exist
constexpr int kMaxLevel = 5;
// Far above any real game, low enough that no sum of them overflows.
constexpr int kMaxKills = 100000;
// Replay checks it again after each kill, so a long list of moves cannot run the sum past it.
constexpr int kMaxScore = 100000000;

using eng::Split;

// A whole field of decimal digits within [lo, hi].
bool ReadInt(std::string_view s, int lo, int hi, int* out) {
  if (s.empty() || s.size() > 10) return false;
  // from_chars would accept a leading minus, so non-digits are refused here first.
  for (char c : s)
    if (c < '0' || c > '9') return false;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Ten digits can still be too large for an int: 9999999999 fails through ec. On failure `out`
  // keeps its old value.
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ReadField(std::string_view field, std::string_view name, int lo, int hi, int* out) {
  // The size test comes first, so the '=' position exists and at least one character follows it.
  if (field.size() <= name.size() + 1 || field.substr(0, name.size()) != name || field[name.size()] != '=')
    return false;
  return ReadInt(field.substr(name.size() + 1), lo, hi, out);
}

}  // namespace

bool IsFinished(const GameRecord& r) { return solver::LegalMoves(r.board).empty(); }

namespace {

constexpr std::string_view kMagicWithHistory = "zorvat-game 2";

// An empty hole is "-", a piece is kind.level.kills: kind 3 at level 2 with 5 kills gives "3.2.5".
std::string EncodeCells(const solver::Position& board) {
  std::string s;
  bool first = true;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (!rules::IsHole(x, y)) continue;
      if (!first) s += ',';
      first = false;
      const solver::Piece& p = board.cells[x][y];
      if (p.kind == rules::kEmpty)
        s += '-';
      else
        s += std::to_string(p.kind) + '.' + std::to_string(p.level) + '.' + std::to_string(p.kills);
    }
  return s;
}

// The move that turns `from` into `to`, if one does.
std::optional<solver::Move> MoveBetween(const GameRecord& from, const GameRecord& to, solver::Mode mode) {
  // Tries the legal moves in turn and compares boards only; the score plays no part.
  for (const solver::Move& m : solver::LegalMoves(from.board))
    if (solver::Apply(from.board, m, mode) == to.board) return m;
  return std::nullopt;
}

}  // namespace

std::string EncodeKept(const GameRecord& r, int mode, const std::vector<GameRecord>& past) {
  std::string tail;
  // Only where moves draw nothing can the moves alone say the way back.
  if (const ModeRow* row = FindMode(mode); !past.empty() && row && row->undo) {
    for (size_t i = 0; i < past.size(); ++i) {
      // The last past game is paired with `r` itself: three past games give the pairs 0-1, 1-2 and
      // 2-r.
      const std::optional<solver::Move> m = MoveBetween(past[i], i + 1 < past.size() ? past[i + 1] : r, row->mode);
      if (!m) {
        // One pair that no move joins drops the whole history, and the game is then written in the
        // short form.
        tail.clear();
        break;
      }
      if (!tail.empty()) tail += ',';
      // Six digits without separators, as coordinates run from 0 to 6: from (3,1) to (3,3) taking
      // (3,2) gives "313332".
      for (rules::Cell c : {m->from, m->to, m->victim}) tail += std::to_string(c.x) + std::to_string(c.y);
    }
  }
  std::string s(tail.empty() ? kMagic : kMagicWithHistory);
  s += ";mode=" + std::to_string(mode) + ";score=" + std::to_string(r.score) +
       ";tokens=" + std::to_string(r.tokens) + ";" + EncodeCells(r.board);
  // The opening's score goes along because Replay adds each kill's points to it.
  if (!tail.empty())
    s += ";start=" + std::to_string(past.front().score) + ";" + EncodeCells(past.front().board) + ";moves=" + tail;
  return s;
}

namespace {

// The holes' field: every hole once, each piece within what `mode` allows.
const char* ReadCells(std::string_view field, const ModeRow& mode, solver::Position* board) {
  // "-" skips a hole without clearing it, so `board` must come in empty. On failure it may be half
  // filled, and callers drop it.
  const std::vector<std::string_view> cells = Split(field, ',');
  size_t i = 0;
  int pieces = 0;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (!rules::IsHole(x, y)) continue;
      if (i >= cells.size()) return "too few holes";
      const std::string_view cell = cells[i++];
      if (cell == "-") continue;
      const std::vector<std::string_view> f = Split(cell, '.');
      solver::Piece& p = board->cells[x][y];
      if (f.size() != 3 || !ReadInt(f[0], 0, kMaxKind, &p.kind) || !FindKind(p.kind) ||
          !ReadInt(f[1], 1, kMaxLevel, &p.level) || !ReadInt(f[2], 0, kMaxKills, &p.kills))
        return "bad piece";
      if (!mode.countsKills && (p.level != 1 || p.kills != 0)) return "bad piece";
      if (!mode.promotedKinds() && p.kind != rules::kZu) return "bad piece";
      ++pieces;
    }
  if (i != cells.size()) return "too many holes";
  if (pieces == 0) return "no piece";
  return nullptr;
}

// Plays `moves` from `start`, each one a legal move there; the games before
// each move go to `past`, and the game they lead to is returned.
const char* Replay(GameRecord start, std::string_view moves, solver::Mode mode, std::vector<GameRecord>* past,
                   GameRecord* end) {
  if (moves.empty()) return "bad history";
  for (std::string_view text : Split(moves, ',')) {
    if (text.size() != 6) return "bad history";
    int d[6];
    for (int i = 0; i < 6; ++i) {
      // This range also keeps the board lookups below within the 7 by 7 cells.
      if (text[i] < '0' || text[i] > '6') return "bad history";
      d[i] = text[i] - '0';
    }
    const solver::Move m{{d[0], d[1]}, {d[2], d[3]}, {d[4], d[5]}};
    bool legal = false;
    for (const solver::Move& l : solver::LegalMoves(start.board)) legal = legal || l == m;
    if (!legal) return "bad history";
    past->push_back(start);
    const solver::Piece& mover = start.board.cells[m.from.x][m.from.y];
    // Must run before Apply replaces the board: `mover` refers into it, and the victim still
    // stands there.
    start.score += rules::KillScore(mover.kind, mover.level, start.board.cells[m.victim.x][m.victim.y].kind);
    if (start.score > kMaxScore) return "bad history";
    start.board = solver::Apply(start.board, m, mode);
  }
  *end = start;
  return nullptr;
}

}  // namespace

std::optional<GameRecord> DecodeKept(std::string_view text, int mode, std::string* why,
                                     std::vector<GameRecord>* past) {
  auto fail = [why](const char* reason) -> std::optional<GameRecord> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const std::vector<std::string_view> parts = Split(text, ';');
  // The count is tested before any field is indexed.
  const bool withHistory = parts.size() == 8 && parts[0] == kMagicWithHistory;
  if (!withHistory && (parts.size() != 5 || parts[0] != kMagic)) return fail("not a kept game of this version");
  int storedMode = 0;
  GameRecord r;
  if (const ModeRow* row = FindMode(mode)) r.mode = row->mode;
  const ModeRow* row = FindMode(mode);
  if (!row || !ReadField(parts[1], "mode", 1, 3, &storedMode) || storedMode != mode) return fail("wrong mode");
  if (!ReadField(parts[2], "score", 0, kMaxScore, &r.score)) return fail("bad score");
  if (!ReadField(parts[3], "tokens", 0, kMaxTokens, &r.tokens) || (!row->tokens() && r.tokens != 0))
    return fail("bad token count");
  if (const char* bad = ReadCells(parts[4], *row, &r.board)) return fail(bad);
  std::vector<GameRecord> before;
  if (withHistory) {
    if (!row->undo) return fail("bad history");  // draws at random are not kept
    GameRecord start;
    start.mode = r.mode;
    if (!ReadField(parts[5], "start", 0, kMaxScore, &start.score)) return fail("bad history");
    if (const char* bad = ReadCells(parts[6], *row, &start.board)) return fail(bad);
    if (parts[7].substr(0, 6) != "moves=") return fail("bad history");
    GameRecord end;
    if (const char* bad = Replay(start, parts[7].substr(6), row->mode, &before, &end)) return fail(bad);
    // The moves must reproduce both the stored board and the stored score.
    if (end.board != r.board || end.score != r.score) return fail("history does not lead to the game");
  }
  // Written only on success; a game in the short form leaves `past` empty.
  if (past) *past = std::move(before);
  return r;
}

}  // namespace zorvat
