#pragma once
#include <span>
#include <vector>

#include "game/board/rules.h"

// One row per piece kind: everything the game knows about a kind is read from
// here, so a new kind is a new row (plus its rules and, if it looks new, art).
namespace zorvat {

struct PieceLook {
  bool red = false;    // red character and red ring; otherwise dark ink
  bool trail = false;  // draws a trail while it moves
};

struct PieceKind {
  int kind = rules::kEmpty;    // the value a board of kinds holds
  const char* glyph = "";      // the character on the disc
  const char* title = "";      // the information panel's title
  const char* commentary = nullptr;  // line shown when it is picked up; null: the mode's lines
  // Landings in marker order, and the victim a release at `to` kills.
  std::vector<rules::Landing> (*landings)(const rules::Board&, rules::Cell from) = nullptr;
  rules::Cell (*victim)(rules::Cell from, rules::Cell to) = nullptr;
  int value = 1;           // points for killing it
  bool addsLevel = false;  // its own kills also score its level
  bool promotable = false; // may be promoted (by kills or a token)
  PieceLook look;
};

// All kinds, indexed by kind.
std::span<const PieceKind> PieceKinds();
// The row of `kind`, or null for a value no kind has.
const PieceKind* FindKind(int kind);

}  // namespace zorvat
