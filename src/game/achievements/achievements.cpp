/*
 * Holds the awards as a table: each row ties a mode and a test on the facts of a kill to its
 * stored key and texts. GameController::Award walks the rows in order, skips other modes and keys
 * already stored as 1, and calls `reached` on the rest. One kill can therefore earn several rows:
 * a score of 300 in mode 3 passes rows 6 and 7 if neither is stored yet.
 */
#include "game/achievements/achievements.h"

#include "contract/pref_keys.h"
#include "game/board/rules.h"

namespace zorvat::achievements {
namespace {

// An empty board passes too; lastPieceType is then -1.
bool Won(const KillFacts& f) { return f.piecesLeft <= 1; }
bool WonWith(const KillFacts& f, int type) { return Won(f) && f.lastPieceType == type; }
// Judges the piece that made the kill, not the one left over: level 5 passes, level 4 does not.
bool Topped(const KillFacts& f, int type) { return f.killerLevel >= 5 && f.killerType == type; }

}  // namespace

// Kept in the order they are tested; within a mode that order is the order
// of the congratulations, so the last award's texts stay on screen.
const std::array<Achievement, 12> kAll{{
    {1, prefkey::Achievement(1), 1, [](const KillFacts& f) { return Won(f); },
     "恭喜主公，Zorvat大师成就达成", "获得成就：Zorvat大师", "Zorvat大师"},
    {2, prefkey::Achievement(2), 2, [](const KillFacts& f) { return Won(f); },
     "恭喜主公，象棋大师成就达成", "获得成就：象棋大师", "象棋大师"},
    {3, prefkey::Achievement(3), 2, [](const KillFacts& f) { return WonWith(f, rules::kJu); },
     "恭喜主公，象棋车为王成就达成", "获得成就：象棋车为王", "象棋车为王"},
    {4, prefkey::Achievement(4), 2, [](const KillFacts& f) { return WonWith(f, rules::kMa); },
     "恭喜主公，象棋马为王成就达成", "获得成就：象棋马为王", "象棋马为王"},
    {5, prefkey::Achievement(5), 2, [](const KillFacts& f) { return WonWith(f, rules::kPao); },
     "恭喜主公，象棋炮为王成就达成", "获得成就：象棋炮为王", "象棋炮为王"},
    {6, prefkey::Achievement(6), 3, [](const KillFacts& f) { return f.score >= 100; },
     "恭喜主公，无尽王者I成就达成", "获得成就：无尽王者I", "无尽王者I"},
    {7, prefkey::Achievement(7), 3, [](const KillFacts& f) { return f.score >= 300; },
     "恭喜主公，无尽王者II成就达成", "获得成就：无尽王者II", "无尽王者II"},
    {8, prefkey::Achievement(8), 3, [](const KillFacts& f) { return f.score >= 1000; },
     "恭喜主公，无尽王者III成就达成", "获得成就：无尽王者III", "无尽王者III"},
    {9, prefkey::Achievement(9), 3, [](const KillFacts& f) { return f.killerLevel >= 2; },
     "恭喜主公，无尽奇兵成就达成", "获得成就：无尽奇兵", "无尽奇兵"},
    {10, prefkey::Achievement(10), 3, [](const KillFacts& f) { return Topped(f, rules::kJu); },
     "恭喜主公，无尽车为王成就达成", "获得成就：无尽车为王", "无尽车为王"},
    {11, prefkey::Achievement(11), 3, [](const KillFacts& f) { return Topped(f, rules::kMa); },
     "恭喜主公，无尽马为王成就达成", "获得成就：无尽马为王", "无尽马为王"},
    {12, prefkey::Achievement(12), 3, [](const KillFacts& f) { return Topped(f, rules::kPao); },
     "恭喜主公，无尽炮为王成就达成", "获得成就：无尽炮为王", "无尽炮为王"},
}};

// The result points into kAll, so the caller must not free it; an unknown key gives null.
const Achievement* ByKey(std::string_view key) {
  for (const auto& a : kAll)
    if (a.key == key) return &a;
  return nullptr;
}

}  // namespace zorvat::achievements
