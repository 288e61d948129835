#pragma once
#include "engine/engine.h"
#include "game/board/rules.h"

namespace zorvat {

// A placement token (点将令) of the endless mode: dragged onto a soldier it
// promotes it.
class Dianjiangling : public eng::Component {
 public:
  int index = 0;
  bool isClick = false;
  float firstPositionX = -3;
  float firstPositionY = 4.3f;

  void Update() override;
  void OnPointerDown() override;
  void OnPointerUp() override;

  // Play by keys: take the token, carry it over a hole, drop it there.
  bool keyHeld = false;
  void KeyTake();
  void KeyCarry(rules::Cell over);
  void KeyLetGo();
  // Back into its slot, nothing spent.
  void KeyPutBack();

  void RefreshIndexAndPostion(int index);
  void ShowAd();
  void TidyDianjianglingList();
  eng::Vec3 SlotPosition() const;

 private:
  void Take();
  void LetGo();
};

}  // namespace zorvat
