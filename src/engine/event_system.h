#pragma once
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

// What a widget does with the pointer. A widget component implements the
// parts it needs; the event system finds it among its object's components,
// so a new widget needs no change here.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // Taps: a press, then a release inside the widget within the tap tolerance.
  virtual bool HandlesTap() const { return false; }
  virtual void OnTapPress() {}
  virtual void OnTapEnd() {}  // the press is over, whether it was a tap or not
  virtual void OnTap() {}
  // Vertical drags and wheel turns, in screen pixels scrolled down.
  virtual bool HandlesScroll() const { return false; }
  virtual void OnScroll(float dy) {}
};

// Routes the pointer to widgets: the nearest tap handler and the nearest
// scroll handler above the topmost widget hit, inside one canvas.
class EventSystem {
 public:
  static constexpr float kTapSlop = 12.0f;    // pixels a press may wander and still be a tap
  static constexpr float kWheelStep = 48.0f;  // pixels one wheel notch scrolls

  // `hits` is every widget under `pos`, topmost first.
  void Press(const std::vector<GameObject*>& hits, Vec2 pos);
  void Move(Vec2 pos);
  void Release(Vec2 pos);
  void Wheel(const std::vector<GameObject*>& hits, float dy);
  // Drops the widgets held by a press, as when the scene is replaced.
  void Forget() {
    pressedWidget_.reset();
    draggedScroll_.reset();
  }

 private:
  Handle<GameObject> pressedWidget_;
  Handle<GameObject> draggedScroll_;
  Vec2 lastDrag_;
  Vec2 pressStart_;
};

}  // namespace eng
