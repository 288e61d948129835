#pragma once
#include "engine/engine.h"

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

  void RefreshIndexAndPostion(int index);
  void ShowAd();
  void TidyDianjianglingList();
  eng::Vec3 SlotPosition() const;
};

}  // namespace zorvat
