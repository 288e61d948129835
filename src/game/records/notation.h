#pragma once
// The compact notation of steps shared by the stored list and the share
// code: two characters of the URL-safe base-64 alphabet per step, so a code
// travels in `?replay=`, on a command line and in a chat unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/game_log.h"

namespace zorvat::records {

inline constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The character's value 0-63, or -1 for one outside the alphabet.
int DigitOf(char c);

// Holes numbered 0-32 in scan order (x, then y).
inline constexpr int kHoles = 33;
int HoleIndex(rules::Cell c);  // -1 for a cell that is no hole
rules::Cell HoleAt(int index);

// Appends two characters per step. False, with `out` unchanged, when a step
// is nothing the game can do: a jump whose landing is neither along a line
// nor a horse's L, or whose victim is not next to its start or its landing.
bool AppendSteps(const std::vector<Step>& steps, std::string* out);
// The steps of `text` (an even number of characters); null for anything
// AppendSteps would not have written.
std::optional<std::vector<Step>> ReadSteps(std::string_view text);

}  // namespace zorvat::records
