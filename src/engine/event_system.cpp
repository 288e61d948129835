/*
 * Turns pointer input into calls on widget handlers. A press picks two targets from the topmost
 * hit, one for taps and one for scrolling, and keeps them as weak handles. Moves feed the scroll
 * target, and a release ends the press and decides whether it was a tap. A wheel turn looks up its
 * own target and leaves the press state alone.
 */
#include "engine/event_system.h"

#include <cmath>
#include <functional>

#include "engine/ui.h"

namespace eng {
namespace {

template <class Want>
GameObject* NearestHandler(GameObject* widget, Want want) {
  for (GameObject* o = widget; o; o = o->parent()) {
    for (const auto& c : o->components())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && want(*h)) return o;
    // Tested after the components, so a handler on the canvas object itself is still found.
    if (o->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

bool Taps(const PointerHandler& h) { return h.HandlesTap(); }
bool Scrolls(const PointerHandler& h) { return h.HandlesScroll(); }

// Through handles: a listener may add components to the object or destroy it.
template <class Want>
void ForEachHandler(GameObject* o, Want want, const std::function<void(PointerHandler&)>& f) {
  // Holds components because a Handle needs gameObject(), which PointerHandler lacks. The second
  // loop casts back and asks `want` again, as an earlier callback may have changed the answer.
  std::vector<Handle<Component>> list;
  for (const auto& c : o->components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && want(*h)) list.emplace_back(c.get());
  for (auto& hc : list)
    if (Component* c = hc.get())
      if (auto* h = dynamic_cast<PointerHandler*>(c); h && want(*h)) f(*h);
}

}  // namespace

void EventSystem::Press(const std::vector<GameObject*>& hits, Vec2 pos) {
  lastDrag_ = pos;
  pressStart_ = pos;
  pressedWidget_.reset();
  draggedScroll_.reset();
  if (hits.empty()) return;
  if (GameObject* h = NearestHandler(hits.front(), Taps)) {
    pressedWidget_ = Handle<GameObject>(h);
    ForEachHandler(h, Taps, [](PointerHandler& p) { p.OnTapPress(); });
  }
  if (GameObject* sv = NearestHandler(hits.front(), Scrolls)) draggedScroll_ = Handle<GameObject>(sv);
}

void EventSystem::Move(Vec2 pos) {
  // Uses the previous position, so lastDrag_ must be updated afterwards: a drag from y 300 to 280
  // sends +20.
  if (GameObject* sv = draggedScroll_.get())
    ForEachHandler(sv, Scrolls, [&](PointerHandler& p) { p.OnScroll(lastDrag_.y - pos.y); });
  lastDrag_ = pos;
}

void EventSystem::Release(Vec2 pos) {
  GameObject* w = pressedWidget_.get();
  // Emptied before any callback runs, so a press begun inside one is not wiped.
  pressedWidget_.reset();
  draggedScroll_.reset();
  if (!w) return;
  ForEachHandler(w, Taps, [](PointerHandler& p) { p.OnTapEnd(); });
  auto* rt = w->GetComponent<RectTransform>();
  // Evaluated after OnTapEnd: a widget deactivated there gets no OnTap, nor does one without a
  // RectTransform.
  const bool still = rt && rt->ScreenRect().Contains(pos) && w->activeInHierarchy();
  const float moved = std::hypot(pos.x - pressStart_.x, pos.y - pressStart_.y);
  if (still && moved <= kTapSlop) ForEachHandler(w, Taps, [](PointerHandler& p) { p.OnTap(); });
}

void EventSystem::Wheel(const std::vector<GameObject*>& hits, float dy) {
  if (hits.empty()) return;
  if (GameObject* sv = NearestHandler(hits.front(), Scrolls))
    ForEachHandler(sv, Scrolls, [&](PointerHandler& p) { p.OnScroll(-dy * kWheelStep); });
}

}  // namespace eng
