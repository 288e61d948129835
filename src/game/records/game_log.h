#pragma once
// A finished game as a value (棋谱): its mode, its seed and what the player
// did, which replay it exactly; its result and date; and the newest of them,
// kept as one text in the preference store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/rules.h"
#include "game/solver/adviser.h"

namespace eng {
class Prefs;
}

namespace zorvat::records {

// One thing the player did. Jumps carry their victim, as the rules compute
// it for the mover's kind; tokens only their hole, since the promotion's
// kind is drawn from the game's seed.
struct Step {
  enum class Kind : uint8_t {
    kJump,        // a kill
    kToken,       // a 点将令 dropped on the soldier at `at`
    kVideoToken,  // a watched video granted a 点将令
  };
  Kind kind = Kind::kJump;
  solver::Move jump{};
  rules::Cell at{};

  static Step Jump(solver::Move m) { return {Kind::kJump, m, {}}; }
  static Step Token(rules::Cell c) { return {Kind::kToken, {}, c}; }
  static Step VideoToken() { return {Kind::kVideoToken, {}, {}}; }
  friend bool operator==(const Step&, const Step&) = default;
};

// What replays a game: the mode's opening drawn from the seed, then the steps.
struct Game {
  solver::Mode mode = solver::Mode::kNormal;
  uint64_t seed = 0;
  std::vector<Step> steps;
  friend bool operator==(const Game&, const Game&) = default;
};

enum class Ending : uint8_t {
  kOnePiece,  // won: one piece left
  kNoMove,    // no move left
  kGivenUp,   // restarted or left after a move
};

struct Record {
  Game game;
  int result = 0;     // pieces left; the score in the endless mode
  Ending ending = Ending::kNoMove;
  int64_t date = 0;   // when it ended, seconds since 1970 UTC
  friend bool operator==(const Record&, const Record&) = default;
};

inline constexpr size_t kKeptRecords = 100;
// Bounds what a record, a code or a stored list may hold: far above any real
// game (an endless game kills one piece per move), so nothing read from
// outside grows without end.
inline constexpr size_t kMaxSteps = 4000;
inline constexpr int kMaxScore = 100000000;

// Null when the record is one the game could have written; else why. The
// steps' legality needs a replay and is not judged here.
std::optional<std::string> Invalid(const Record& r);

// Puts `r` first and drops what is beyond the newest 100. A record that is
// not valid is not added (false), so the list always stores whole.
bool AddNewest(std::vector<Record>& newestFirst, Record r);

// The stored form: a version line, then one line per record, newest first.
std::string EncodeRecords(const std::vector<Record>& newestFirst);
// Null, with the reason in `why`, for text that is not a whole list of this
// version: one damaged line refuses the list, nothing half-read is used.
std::optional<std::vector<Record>> DecodeRecords(std::string_view text, std::string* why);

// The list in the store; a damaged one is one error line and an empty list.
std::vector<Record> LoadRecords(const eng::Prefs& prefs);
// Adds `r` to the stored list. A damaged list is first copied aside to
// prefkey::kGameRecordsDamaged (once), so the new list never silently
// writes over the only copy. False when nothing was stored. With
// `replaces`, the newest record of that same game (mode, seed, steps) goes:
// a game left and then continued, or undone after its end, is one record.
bool KeepRecord(eng::Prefs& prefs, const Record& r, const Game* replaces = nullptr);

}  // namespace zorvat::records
