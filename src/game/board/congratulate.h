#pragma once
#include "engine/engine.h"

namespace zorvat {

// Sits on the congratulation panel; its close control hides the panel.
class Congratulate : public eng::Component {
 public:
  void UnActiveSelf() { gameObject()->SetActive(false); }
};

}  // namespace zorvat
