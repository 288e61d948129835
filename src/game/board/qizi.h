#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/sprite.h"
#include "engine/trail.h"
#include "game/board/rules.h"

namespace zorvat {

class GameController;

// Where the primary pointer is on the board's plane: its screen position at
// depth 0 through the main camera, then back by the camera's depth, so a held
// piece or token stays at z = 0 under the pointer's exact point.
eng::Vec3 PointerOnBoardPlane();

// The component on every piece: kind, hole, level, kill count; selection,
// landing markers, drag and release, trail, fire-circle effect.
class Qizi : public eng::Component {
 public:
  int type = 0;  // a kind of kinds.h: 0 soldier, 1 chariot, 2 horse, 3 cannon
  bool isClick = false;
  int indexX = 0, indexY = 0;
  int level = 1;
  int killNumer = 0;
  eng::Template selectedPrefab;
  eng::Template selected2Prefab;
  eng::ObjectHandle currentSelecte;
  std::vector<eng::ObjectHandle> selectedList;
  eng::Handle<eng::Trail> myTrail;
  float t = 0.033f;
  float tempT = 0;
  float animationIncrement = 0.003f;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnPointerDown() override;
  void OnPointerUp() override;

  void SetIndexs(int x, int y);
  // Level and kill count as a restored game had them, with their labels,
  // trail colour and glow.
  void SetProgress(int level, int kills);

  // Taking and letting go, shared by the pointer and the keyboard.
  void Take();
  void LetGo();
  // Play by keys: take the piece, carry it over a hole, let it go there.
  bool keyHeld = false;
  void KeyTake();
  void KeyCarry(rules::Cell over);
  void KeyLetGo();
  void InitPropertiesPanel();
  void ShowPropertiesPanel();
  void HidePropertiesPanel();
  // Puts the shown panel beside the piece where it covers none of its markers.
  void PlacePropertiesPanel();
  bool AvoidEventWhenUICover() const;
  bool IsPointerOverGameObject(eng::Vec2 screenPosition) const;
  bool InRange4Luozi(int x, int y) const;
  void CreateTargetSelected(int indexX, int indexY);
  // Marks the landings and makes the release of this piece's kind (its row).
  void AnalyzeTargetSelected();
  void moveAction();
  void PlayFireCircleSpecialEffect();

  // Each kind's landings and release; the generic two above read the row.
  void AnalyzeTargetSelectedForZu();
  void moveZuAction();
  void AddScoreOnBeEated();
  void KillEnemy();
  void AnalyzeTargetSelectedForJu();
  void moveJuAction();
  void AnalyzeTargetSelectedForMa();
  void moveMaAction();
  void AnalyzeTargetSelectedForPao();
  void movePaoAction();
  // Kill count, level, promotion.
  void RefreshKillNumberAndLevel();
  void Dianjiang();
  // Achievements after a kill.
  void AchivementProcess();

  // Pieces of the release that every kind shares.
  // The first landing marker within 0.5 of the piece in x and in y (strict).
  eng::GameObject* MatchingMarker() const;
  // Scores and destroys the piece in `victim`, moves this piece onto
  // `marker` in grid and scene, adds this piece's level when `addLevel`,
  // plays the landing sound and reports the kill.
  void CaptureOnto(eng::GameObject* marker, rules::Cell victim, bool addLevel);
  // Return sound, back onto the own hole; nothing else changes.
  void ReturnToOwnHole();
  // The controller's grid as a board of kinds.
  rules::Board KindBoard() const;
  int panelSide_ = -1;  // which place beside the piece the held panel took
};

}  // namespace zorvat
