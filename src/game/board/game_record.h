#pragma once
// One game as a value: what undo brings back and what is kept in the
// preference store between runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/game_state.h"

namespace zorvat {

// The position, with the commentary line that undo brings back with it.
struct GameRecord : board::GameState {
  std::string commentary;  // not kept between runs
  friend bool operator==(const GameRecord&, const GameRecord&) = default;
};

// No move is left (one piece left is such a board too).
bool IsFinished(const GameRecord& r);

// The kept form: one line of text, the same for any run of the game. With
// `past` (the games before each move, the opening first, as undo holds
// them) the line also holds the opening and the moves since, so undo goes
// on where it stopped; `past` must be a line of moves that lead to `r`.
std::string EncodeKept(const GameRecord& r, int mode, const std::vector<GameRecord>& past = {});
// Null, with the reason in `why`, for text that is not a kept game of
// `mode` this version could have written: nothing half-read is used. A
// history that does not lead to the game is refused as a whole.
std::optional<GameRecord> DecodeKept(std::string_view text, int mode, std::string* why,
                                     std::vector<GameRecord>* past = nullptr);

}  // namespace zorvat
