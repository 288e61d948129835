#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"

namespace eng {

class GameObject;
class Engine;

// Base of all behaviour. Callbacks run only while the object is active in
// the hierarchy. Wake runs once when the object becomes part of the live
// scene (scene load or Instantiate); Start once before the first Update.
class Component {
 public:
  virtual ~Component() = default;
  GameObject* gameObject() const { return owner_; }

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // The primary pointer went down on this object's collider / came up after
  // a press that went to this object.
  virtual void OnPointerDown() {}
  virtual void OnPointerUp() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
};

// Weak reference to an object or a component: reads empty once the object is
// destroyed (that is, removed at the end of the frame of its Destroy).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p);  // defined after GameObject
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { owner_.reset(); ptr_ = nullptr; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  std::weak_ptr<GameObject> owner_;
  T* ptr_ = nullptr;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  Vec3 localPosition{0, 0, 0};
  Vec3 localScale{1, 1, 1};

  bool activeSelf() const { return active_; }
  void SetActive(bool on);
  bool activeInHierarchy() const;

  GameObject* parent() const { return parent_; }
  const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
  // A new child. When this object is live, the child (and what is added to
  // it later) is live too: components added to it wake at once.
  GameObject* CreateChild(std::string childName);
  // Direct child by name, or a path "A/B/C" of direct children.
  GameObject* Find(std::string_view path) const;
  int SiblingIndex() const;

  // World position and scale (no rotation in this engine).
  Vec3 position() const;
  void SetPosition(Vec3 world);
  Vec3 lossyScale() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {  // self first, then depth-first
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Destroy was called (it takes effect at the end of the frame).
  bool destroyPending() const { return destroyPending_; }
  bool live() const { return live_; }

 private:
  friend class Engine;
  void Attach(std::unique_ptr<Component> c);

  bool active_ = true;
  bool live_ = false;
  bool destroyPending_ = false;
  bool removed_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::shared_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Handle<T>::Handle(T* p) : ptr_(p) {
  if (!p) return;
  if constexpr (std::is_base_of_v<GameObject, T>)
    owner_ = p->weak_from_this();
  else
    owner_ = p->gameObject()->weak_from_this();
}

template <class T>
T* Handle<T>::get() const {
  if (!ptr_) return nullptr;
  auto o = owner_.lock();
  return o ? ptr_ : nullptr;
}

using ObjectHandle = Handle<GameObject>;

}  // namespace eng
