/*
 * Implements the object tree: parents own their children through shared pointers, and children
 * point back with a plain pointer. World position, scale and activity are worked out by walking up
 * the parents at each call, so nothing cached can go stale.
 */
#include "engine/object.h"

#include "engine/engine.h"

namespace eng {

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

// Changes only this object's flag; descendants notice through activeInHierarchy.
void GameObject::SetActive(bool on) { active_ = on; }

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

GameObject* GameObject::CreateChild(std::string childName) {
  // Must be shared-owned, since a Handle gets its weak reference from weak_from_this.
  auto child = std::make_shared<GameObject>(std::move(childName));
  child->parent_ = this;
  child->live_ = live_;
  children_.push_back(child);
  return child.get();
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  // An empty path gives this object, and "A/" gives A. Among children of the same name only the
  // first is followed, with no second try if the rest of the path fails there.
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& c : cur->children_)
      if (!c->removed_ && c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

int GameObject::SiblingIndex() const {
  // A root counts as 0; -1 means the parent does not list this object.
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return int(i);
  return -1;
}

Vec3 GameObject::lossyScale() const {
  Vec3 s = localScale;
  for (const GameObject* p = parent_; p; p = p->parent_) s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
  return s;
}

Vec3 GameObject::position() const {
  if (!parent_) return localPosition;
  Vec3 pp = parent_->position();
  Vec3 ps = parent_->lossyScale();
  // The parent's scale applies, not the object's own: parent at 10 with scale 2 and local 3 give
  // 16.
  return {pp.x + localPosition.x * ps.x, pp.y + localPosition.y * ps.y, pp.z + localPosition.z * ps.z};
}

void GameObject::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  Vec3 pp = parent_->position();
  Vec3 ps = parent_->lossyScale();
  // The inverse of position(): world 16 gives (16 - 10) / 2 = 3. A zero scale has no inverse, so
  // the offset is kept undivided instead of becoming infinite.
  auto div = [](float a, float b) { return b != 0 ? a / b : a; };
  localPosition = {div(world.x - pp.x, ps.x), div(world.y - pp.y, ps.y), div(world.z - pp.z, ps.z)};
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // Set before the wake below, so that Awake can already use gameObject().
  c->owner_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  // Added to an object already in the running scene: it wakes now, like the
  // components of an instantiated template.
  if (live_ && Engine::Exists()) Engine::Get().WakeComponent(raw);
}

}  // namespace eng
