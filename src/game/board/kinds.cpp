/*
 * One constant row per piece kind, joining its texts, rule functions, value and look, with a
 * lookup by kind. Row order matters twice: PieceKinds() is indexed by kind, and a promotion's draw
 * follows the order of the rows.
 */
#include "game/board/kinds.h"

namespace zorvat {
namespace {

// The horse is offered its own moves first, then the soldier's jumps.
std::vector<rules::Landing> HorseLandings(const rules::Board& b, rules::Cell from) {
  // Both sorts of landing share the row's single victim function, which has to name the right
  // victim for either.
  auto out = rules::MaLandings(b, from);
  auto jumps = rules::ZuLandings(b, from);
  out.insert(out.end(), jumps.begin(), jumps.end());
  return out;
}

constexpr PieceKind kKinds[] = {
    {rules::kZu, "卒", "兵种：卒", nullptr, rules::ZuLandings, rules::ZuVictim, 1, false, true,
     {.red = false, .trail = false}},
    {rules::kJu, "车", "兵种：车", "主公，此乃战车，很厉害的哦，可以横冲直撞无视距离杀敌！", rules::JuLandings,
     rules::JuVictim, 3, true, false, {.red = true, .trail = true}},
    {rules::kMa, "马", "兵种：马",
     "主公，此乃战马，除了具备普通士兵能力外，还可以走日~走日，马走日嘛。当心不要蹩马腿！", HorseLandings,
     rules::MaVictim, 3, true, false, {.red = true, .trail = true}},
    {rules::kPao, "炮", "兵种：炮", "主公，此乃炮车，杀敌后可以在敌后任意空地落脚，十分厉害！", rules::PaoLandings,
     rules::PaoVictim, 3, true, false, {.red = true, .trail = true}},
};

}  // namespace

std::span<const PieceKind> PieceKinds() { return kKinds; }

// Searches by value instead of indexing, so an empty cell's value or a stray number gives null.
const PieceKind* FindKind(int kind) {
  for (const PieceKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace zorvat
