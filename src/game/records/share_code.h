#pragma once
// A game as a short code to pass on: version, mode, seed and steps in the
// URL-safe base-64 alphabet, closed by a 24-bit checksum. It starts with the
// version's letter (B today), never with '-', so a command line cannot take
// it for an option.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/records/game_log.h"
#include "game/records/replay.h"

namespace zorvat::records {

inline constexpr int kCodeVersion = 1;
// The longest code this version writes: header, seed, every step, checksum.
inline constexpr size_t kMaxCodeChars = 3 + 11 + 2 * kMaxSteps + 4;

// The checksum a code ends with, over everything before it: CRC-24 as
// OpenPGP has it. Any one changed character, or two swapped neighbours,
// changes at most 16 bits in a row, which it always notices.
uint32_t Crc24(std::string_view s);

// Null for a game no code can say (a mode that does not exist, more than
// kMaxSteps steps, a step that is nothing the game can do).
std::optional<std::string> EncodeShareCode(const Game& g);

struct ParsedCode {
  std::optional<Game> game;
  std::string error;  // when refused: one line for the player
};

// Leading and trailing white space (a pasted line) is ignored. A code that
// is damaged, from a newer version, or whose steps `check` refuses, is
// refused as a whole.
ParsedCode ParseShareCode(std::string_view code, const MoveCheck& check);

}  // namespace zorvat::records
