#include <cmath>

#include "game/board/qizi.h"
#include "game/board/rules.h"

// Landing analysis and release of the chariot, horse and cannon. The rules
// live in rules.cpp; these routines only turn them into markers and moves.
namespace zorvat {
namespace {

rules::Cell MarkerHole(const eng::GameObject* marker) {
  const eng::Vec3 p = marker->position();
  return {static_cast<int>(std::trunc(p.x)) + 3, static_cast<int>(std::trunc(p.y)) + 3};
}

void MarkLandings(Qizi& q, const std::vector<rules::Landing>& landings) {
  for (const rules::Landing& l : landings) q.CreateTargetSelected(l.to.x, l.to.y);
}

// Shared tail of the three releases: the victim is found by the kind's own
// rule from the hole of the marker under the piece.
template <class VictimFn>
void MoveByMarker(Qizi& q, VictimFn victimOf) {
  eng::GameObject* marker = q.MatchingMarker();
  if (!marker) {
    q.ReturnToOwnHole();
    return;
  }
  q.CaptureOnto(marker, victimOf(rules::Cell{q.indexX, q.indexY}, MarkerHole(marker)), /*addLevel=*/true);
}

}  // namespace

void Qizi::AnalyzeTargetSelectedForJu() { MarkLandings(*this, rules::JuLandings(KindBoard(), {indexX, indexY})); }
void Qizi::AnalyzeTargetSelectedForMa() { MarkLandings(*this, rules::MaLandings(KindBoard(), {indexX, indexY})); }
void Qizi::AnalyzeTargetSelectedForPao() { MarkLandings(*this, rules::PaoLandings(KindBoard(), {indexX, indexY})); }

void Qizi::moveJuAction() { MoveByMarker(*this, rules::JuVictim); }
void Qizi::moveMaAction() { MoveByMarker(*this, rules::MaVictim); }
void Qizi::movePaoAction() { MoveByMarker(*this, rules::PaoVictim); }

}  // namespace zorvat
