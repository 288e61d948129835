#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/sprite.h"
#include "engine/trail.h"
#include "game/board/game_state.h"
#include "game/board/rules.h"

namespace zorvat {

class GameController;
class Qizi;

// Where the primary pointer is on the board's plane: its screen position at
// depth 0 through the main camera, then back by the camera's depth, so a held
// piece or token stays at z = 0 under the pointer's exact point.
eng::Vec3 PointerOnBoardPlane();

// A piece's level or kill count. While the piece stands on the board it is
// the controller's position that holds the value: reading reads it there and
// writing writes it there. Off the board (a template being built) the piece
// keeps it itself.
class PieceStat {
 public:
  PieceStat(Qizi* owner, int solver::Piece::*field, int initial) : owner_(owner), field_(field), local_(initial) {}
  PieceStat(const PieceStat&) = delete;
  PieceStat& operator=(const PieceStat& o) { return *this = int(o); }
  operator int() const;
  PieceStat& operator=(int v);
  PieceStat& operator++() { return *this = int(*this) + 1; }

 private:
  friend class Qizi;
  Qizi* owner_;
  int solver::Piece::*field_;
  int local_;
};

// The view of one piece: it follows the controller's position (kind, hole,
// level, kill count) and turns the pointer's and the keys' drags into moves
// for the controller; selection, landing markers, trail, effects.
class Qizi : public eng::Component {
 public:
  int type = 0;  // a kind of kinds.h: 0 soldier, 1 chariot, 2 horse, 3 cannon
  bool isClick = false;
  int indexX = 0, indexY = 0;
  PieceStat level{this, &solver::Piece::level, 1};
  PieceStat killNumer{this, &solver::Piece::kills, 0};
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
  // Marks the landings of this piece's kind (its row) on the controller's board.
  void AnalyzeTargetSelected();
  // The release: the marker under the piece names the move, which the
  // controller plays; without one the piece goes back.
  void moveAction();
  void PlayFireCircleSpecialEffect();

  // The model's kill count, level and promotion of this piece, run alone,
  // and what a view shows of them.
  void RefreshKillNumberAndLevel();
  void Dianjiang();
  // Achievements for a kill by this piece, on the controller's position.
  void AchivementProcess();

  // What this piece shows of a kill it made (count, level, promotion).
  void ShowKill(const board::Events& ev);
  // Replaced by a piece of `kind` in its hole; this one goes.
  void ShowPromotion(int kind);

  // The first landing marker within 0.5 of the piece in x and in y (strict).
  eng::GameObject* MatchingMarker() const;
  // Return sound, back onto the own hole; nothing else changes.
  void ReturnToOwnHole();
  int panelSide_ = -1;  // which place beside the piece the held panel took

 private:
  friend class PieceStat;
  // This piece's cell in the controller's position, when it stands there.
  solver::Piece* ModelPiece() const;
  void ShowLabels();
};

}  // namespace zorvat
