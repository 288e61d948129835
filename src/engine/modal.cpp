/*
 * Finds the topmost modal panel by walking the canvases and keeping the last one visited, and
 * closes it on request.
 */
#include "engine/modal.h"

#include "engine/ui_walk.h"

namespace eng {

namespace {

struct ModalVisitor : detail::UiVisitor {
  ModalPanel* top = nullptr;
  void Node(GameObject* obj, const detail::Placement&) override {
    if (auto* m = obj->GetComponent<ModalPanel>()) top = m;  // drawn later: above
  }
};

}  // namespace

ModalPanel* TopmostModal(const Engine& engine) {
  ModalVisitor v;
  detail::WalkCanvases(engine, v);
  return v.top;
}

bool CloseTopmostModal(const Engine& engine) {
  ModalPanel* m = TopmostModal(engine);
  if (!m) return false;
  // Empty when no button was set or it has been destroyed; both cases fall back to hiding the
  // panel.
  if (Button* b = m->closeButton.get()) {
    b->Click();
  } else {
    m->gameObject()->SetActive(false);  // a panel without a control still goes
  }
  return true;
}

}  // namespace eng
