#pragma once
#include "engine/engine.h"
#include "engine/ui.h"

namespace eng {

// Marks a panel or view that covers what lies under it while it is shown.
// The back key closes the topmost one through its own close control, and
// nothing on the board takes a press while one is open.
class ModalPanel : public Component {
 public:
  Handle<Button> closeButton;
};

// The open modal panel drawn on top of the others, or none.
ModalPanel* TopmostModal(const Engine& engine);
inline bool AnyModalOpen(const Engine& engine) { return TopmostModal(engine) != nullptr; }
// Clicks the close control of the topmost open panel; false when none is open
// (the back key then leaves the screen).
bool CloseTopmostModal(const Engine& engine);

}  // namespace eng
