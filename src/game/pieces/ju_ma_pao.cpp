#include "game/board/board_space.h"
#include "game/board/kinds.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"

// Landing analysis and release of every kind. The rules live in rules.cpp and
// each kind's row in kinds.cpp; these routines only turn them into markers
// and moves.
namespace zorvat {
namespace {

void MarkLandings(Qizi& q, const std::vector<rules::Landing>& landings) {
  for (const rules::Landing& l : landings) q.CreateTargetSelected(l.to.x, l.to.y);
}

// Shared release: the victim is found by the kind's own rule from the hole of
// the marker under the piece.
void MoveByMarker(Qizi& q, rules::Cell (*victimOf)(rules::Cell, rules::Cell), bool addLevel) {
  eng::GameObject* marker = q.MatchingMarker();
  if (!marker) {
    q.ReturnToOwnHole();
    return;
  }
  q.CaptureOnto(marker, victimOf(rules::Cell{q.indexX, q.indexY}, MarkerHole(marker)), addLevel);
}

}  // namespace

void Qizi::AnalyzeTargetSelected() {
  if (const PieceKind* k = FindKind(type)) MarkLandings(*this, k->landings(KindBoard(), {indexX, indexY}));
}

// A value no kind has neither moves nor goes back.
void Qizi::moveAction() {
  if (const PieceKind* k = FindKind(type)) MoveByMarker(*this, k->victim, k->addsLevel);
}

void Qizi::AnalyzeTargetSelectedForZu() { MarkLandings(*this, rules::ZuLandings(KindBoard(), {indexX, indexY})); }
void Qizi::AnalyzeTargetSelectedForJu() { MarkLandings(*this, rules::JuLandings(KindBoard(), {indexX, indexY})); }
void Qizi::AnalyzeTargetSelectedForMa() { MarkLandings(*this, rules::MaLandings(KindBoard(), {indexX, indexY})); }
void Qizi::AnalyzeTargetSelectedForPao() { MarkLandings(*this, rules::PaoLandings(KindBoard(), {indexX, indexY})); }

void Qizi::moveZuAction() { MoveByMarker(*this, rules::ZuVictim, /*addLevel=*/false); }
void Qizi::moveJuAction() { MoveByMarker(*this, rules::JuVictim, /*addLevel=*/true); }
void Qizi::moveMaAction() { MoveByMarker(*this, rules::MaVictim, /*addLevel=*/true); }
void Qizi::movePaoAction() { MoveByMarker(*this, rules::PaoVictim, /*addLevel=*/true); }

}  // namespace zorvat
