/*
 * Lays out the UI tree in screen pixels and routes input to it. A recursive walk derives each
 * object's rectangle from its parent's and hands it to a visitor, with clips pushed around a
 * scroll view's children. Hit testing is one such visitor, so picking follows the walk's order and
 * clipping. Nothing is cached: a changed rect, scale or scroll offset counts from the next walk.
 */
#include "engine/ui.h"

#include <algorithm>
#include <functional>

#include "engine/engine.h"
#include "engine/ui_walk.h"

namespace eng {

std::string BoundedLabelText(const std::string& text) {
  if (text.size() <= kMaxLabelBytes) return text;
  // Backs up over UTF-8 continuation bytes, so the cut never splits a character; the ellipsis
  // comes on top of the limit.
  size_t cut = kMaxLabelBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

namespace detail {

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that don't meet give zero width or height, never a negative one.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

static Placement RootPlacement(const GameObject* obj, const Canvas* canvas) {
  const Camera& cam = Engine::Get().camera();
  Placement p;
  if (!canvas->worldSpace) {
    p.rect = {0, 0, cam.screenSize.x, cam.screenSize.y};
    return p;
  }
  Rect r{0, 0, 100, 100};
  if (auto* rt = obj->GetComponent<RectTransform>()) r = rt->rect;
  Vec3 s = obj->lossyScale();
  // Pixels per layout unit: with 50 pixels to a world unit, 100 layout units to a world unit and
  // scale 1, kx is 0.5 and a rect 100 wide covers 50 pixels. Only the rect's size matters here, as
  // it is centred on the object.
  p.kx = cam.PixelsPerUnit() / canvas->pixelsPerUnit * s.x;
  p.ky = cam.PixelsPerUnit() / canvas->pixelsPerUnit * s.y;
  Vec2 c = cam.WorldToScreen(obj->position());
  p.rect = {c.x - r.w * p.kx / 2, c.y - r.h * p.ky / 2, r.w * p.kx, r.h * p.ky};
  return p;
}

static Placement ChildPlacement(const GameObject* obj, const Placement& parent, float scrollOffset) {
  auto* rt = obj->GetComponent<RectTransform>();
  Placement p = parent;
  if (!rt) return p;
  Rect r = rt->rect;
  // The offset is in layout units, so it is taken off before scaling; a larger one moves the
  // content up.
  Rect out{parent.rect.x + r.x * parent.kx, parent.rect.y + (r.y - scrollOffset) * parent.ky,
           r.w * parent.kx, r.h * parent.ky};
  float sx = obj->localScale.x, sy = obj->localScale.y;
  // Scales about the centre: x 20, width 100 at scale 0.5 becomes x 45, width 50. The factors pass
  // the scale on to the children.
  if (sx != 1 || sy != 1) {
    Vec2 c = out.Center();
    out = {c.x - out.w * sx / 2, c.y - out.h * sy / 2, out.w * sx, out.h * sy};
    p.kx *= sx;
    p.ky *= sy;
  }
  p.rect = out;
  return p;
}

static float ScrollOffsetFor(const GameObject* obj) {
  const GameObject* parent = obj->parent();
  if (!parent) return 0;
  // Only the view's content scrolls; its other children stay put.
  if (auto* sv = parent->GetComponent<ScrollView>(); sv && sv->content.get() == obj) return sv->scrollY;
  return 0;
}

Placement PlacementOf(const GameObject* obj) {
  if (auto* c = obj->GetComponent<Canvas>()) {
    // A canvas nested in another is just part of the outer tree.
    bool nested = false;
    for (auto* p = obj->parent(); p; p = p->parent())
      if (p->GetComponent<Canvas>()) nested = true;
    if (!nested) return RootPlacement(obj, c);
  }
  if (!obj->parent()) return {};
  // Climbs to the root canvas and places each level on the way back. No clip is set on this path,
  // so the result may lie outside a scroll view.
  return ChildPlacement(obj, PlacementOf(obj->parent()), ScrollOffsetFor(obj));
}

static void WalkNode(GameObject* obj, const Placement& p, UiVisitor& v) {
  v.Node(obj, p);
  bool clips = obj->GetComponent<ScrollView>() != nullptr;
  Placement inner = p;
  if (clips) {
    // Nested views can only narrow the clip. The view itself was visited under its parent's clip.
    inner.clip = p.clipped ? Intersect(p.clip, p.rect) : p.rect;
    inner.clipped = true;
    v.PushClip(inner.clip);
  }
  for (size_t i = 0; i < obj->children().size(); ++i) {
    GameObject* c = obj->children()[i].get();
    if (!c->activeSelf() || c->destroyPending()) continue;
    WalkNode(c, ChildPlacement(c, inner, ScrollOffsetFor(c)), v);
  }
  if (clips) v.PopClip();
}

void WalkCanvases(const Engine& engine, UiVisitor& v) {
  struct Root {
    GameObject* obj;
    Canvas* canvas;
    size_t order;
  };
  std::vector<Root> roots;
  std::function<void(GameObject*)> find = [&](GameObject* o) {
    if (!o->activeSelf() || o->destroyPending()) return;
    if (auto* c = o->GetComponent<Canvas>()) {
      roots.push_back({o, c, roots.size()});
      return;  // nested canvases belong to this tree
    }
    for (size_t i = 0; i < o->children().size(); ++i) find(o->children()[i].get());
  };
  if (engine.sceneRoot()) find(engine.sceneRoot());
  // World-space canvases come first, so screen-space ones are visited later and lie on top; equal
  // sorting orders keep scene order.
  std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
    if (a.canvas->worldSpace != b.canvas->worldSpace) return a.canvas->worldSpace;
    return a.canvas->sortingOrder < b.canvas->sortingOrder;
  });
  for (auto& r : roots) WalkNode(r.obj, RootPlacement(r.obj, r.canvas), v);
}

}  // namespace detail

Rect RectTransform::ScreenRect() const { return detail::PlacementOf(gameObject()).rect; }

void Button::Click() {
  auto copy = listeners_;  // a listener may rewire the button
  for (auto& f : copy) f();
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  if (auto* m = checkmark.get()) m->SetActive(on);
}

void Toggle::Click() {
  // State changes before the listeners run, so they find the new value in place.
  SetIsOnWithoutNotify(!isOn);
  auto copy = listeners_;
  for (auto& f : copy) f(isOn);
}

float ScrollView::MaxScroll() const {
  auto* self = gameObject()->GetComponent<RectTransform>();
  GameObject* c = content.get();
  if (!self || !c) return 0;
  auto* crt = c->GetComponent<RectTransform>();
  if (!crt) return 0;
  // Content 300 high in a view of 200 scrolls by up to 100; shorter content gives 0.
  return std::max(0.0f, crt->rect.h - self->rect.h);
}

void ScrollView::ScrollBy(float dy) { scrollY = std::clamp(scrollY + dy, 0.0f, MaxScroll()); }

// ---------------------------------------------------------------- event system

namespace {
struct RaycastVisitor : detail::UiVisitor {
  Vec2 point;
  std::vector<GameObject*> hits;
  void Node(GameObject* obj, const detail::Placement& p) override {
    bool target = false;
    if (auto* img = obj->GetComponent<UiImage>()) target |= img->raycastTarget;
    if (auto* lbl = obj->GetComponent<Label>()) target |= lbl->raycastTarget;
    if (!target || !p.rect.Contains(point)) return;
    // What is scrolled out of view can't be hit, though its rectangle contains the point.
    if (p.clipped && !p.clip.Contains(point)) return;
    hits.push_back(obj);
  }
};
}  // namespace

std::vector<GameObject*> Engine::RaycastAll(Vec2 screen) const {
  RaycastVisitor v;
  v.point = screen;
  detail::WalkCanvases(*this, v);
  // The walk visits parents before children and lower canvases before higher ones; reversed, the
  // topmost hit comes first.
  std::reverse(v.hits.begin(), v.hits.end());
  return v.hits;
}

bool Engine::IsPointerOverWidget() const { return !RaycastAll(pointer_).empty(); }

}  // namespace eng
