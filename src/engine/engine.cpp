/*
 * Runs the game on a tree of objects. Calls such as Destroy, Invoke, LoadScene, Post and the
 * pointer functions only queue work, and Frame carries it out at fixed points: posted calls,
 * starts and pointer events first, then updates and timers, with removals and a scene change last.
 * LoadSceneNow is the exception and swaps the scene inside the call. The queues refer to objects
 * and components through handles, so entries whose target has died are skipped. The text fitting
 * functions are independent of this and rely only on the metrics passed to them.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace eng {

namespace {
Engine* g_engine = nullptr;
// Marks a removal due at the end of the current frame. Real due times cannot equal it, since game
// time starts at 0 and does not run backwards.
constexpr float kEndOfFrame = -1.0f;
}  // namespace

// An estimate without fonts: one-byte characters are half an em wide, longer ones a full em. At
// size 20, one ASCII letter and two CJK characters measure 10 + 20 + 20 = 50.
float TextMetrics::LineWidth(const std::string& text, float fontSize, bool) const {
  float w = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    w += len == 1 ? fontSize * 0.5f : fontSize;
    i += len;
  }
  return w;
}

namespace {

// The longest prefix of `text`, cut at a character, that `fits` with "…"
// after it; an empty prefix always counts.
size_t CutToFit(const std::string& text, const std::function<bool(const std::string&)>& fits) {
  // Offsets where a UTF-8 character starts, so a cut cannot split one. The full length is not
  // among them: callers come here only after the whole text failed to fit.
  std::vector<size_t> cuts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  size_t lo = 0, hi = cuts.size();  // cuts[lo] fits
  // Halving works only if every shorter prefix of a fitting one fits too. With five letters of
  // which two fit, mid 2 fits, mid 3 does not, and the search ends at offset 2.
  while (lo + 1 < hi) {
    const size_t mid = (lo + hi) / 2;
    (fits(text.substr(0, cuts[mid]) + "…") ? lo : hi) = mid;
  }
  return lo < cuts.size() ? cuts[lo] : 0;
}

}  // namespace

std::string FitOneLine(const std::string& text, float fontSize, float width, bool bold,
                       const TextMetrics& metrics) {
  std::string line;
  line.reserve(text.size());
  // Works byte by byte, yet leaves UTF-8 intact because the bytes of longer characters are all
  // 0x80 or above.
  for (unsigned char c : text) line += (c < 0x20 || c == 0x7F) ? ' ' : char(c);
  if (metrics.LineWidth(line, fontSize, bold) <= width) return line;
  std::string head = line.substr(0, CutToFit(line, [&](const std::string& cut) {
    return metrics.LineWidth(cut, fontSize, bold) <= width;
  }));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  // When not even one character fits, the result is "…" alone, however narrow the width.
  return head + "…";
}

FittedText FitWrapped(const std::string& text, float fontSize, float minFontSize, float width, float height,
                      bool bold, const TextMetrics& metrics) {
  if (text.empty()) return {text, fontSize};
  // A minimum above the starting size would enlarge the text, so it is capped.
  minFontSize = std::min(minFontSize, fontSize);
  // Whole steps from the top, so that a text that needs no shrinking keeps
  // its size exactly.
  float size = fontSize;
  // From 20 down to a minimum of 17.5 this tries 20, 19 and 18; the minimum itself is tried after
  // the loop.
  for (; size > minFontSize; size -= 1.0f)
    if (metrics.WrappedHeight(text, size, width, bold) <= height) return {text, size};
  size = minFontSize;
  if (metrics.WrappedHeight(text, size, width, bold) <= height) return {text, size};
  const size_t cut = CutToFit(text, [&](const std::string& head) {
    return metrics.WrappedHeight(head, size, width, bold) <= height;
  });
  return {text.substr(0, cut) + "…", size};
}

// Breaks between any two characters, not at words. Three CJK characters at size 20 in a width of
// 50 reach 20, then 40, and the third starts a second line: 2 * 20 * 1.35 = 54. Empty text still
// counts as one line.
float TextMetrics::WrappedHeight(const std::string& text, float fontSize, float width, bool) const {
  // Without fonts: CJK characters are one em wide, ASCII half.
  float lineW = 0, lines = 1;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c == '\n') {
      lines++;
      lineW = 0;
    } else {
      float w = len == 1 ? fontSize * 0.5f : fontSize;
      // The check on lineW keeps a character wider than the whole line from leaving an empty line
      // before it.
      if (lineW + w > width && lineW > 0) {
        lines++;
        lineW = 0;
      }
      lineW += w;
    }
    i += len;
  }
  return lines * fontSize * 1.35f;
}

Engine::Engine()
    : root_(std::make_shared<GameObject>("Scene")),
      audio_(std::make_unique<SilentAudioDevice>()),
      metrics_(std::make_unique<TextMetrics>()) {
  g_engine = this;
}

Engine::~Engine() {
  if (root_) {
    // OnDestroy handlers run while g_engine is still set, so they can still use Engine::Get().
    NotifyDestroy(root_.get());
    root_.reset();
  }
  if (g_engine == this) g_engine = nullptr;
}

// An engine must exist; Exists() tells whether one does.
Engine& Engine::Get() { return *g_engine; }
bool Engine::Exists() { return g_engine != nullptr; }

void Engine::SetAudioDevice(std::unique_ptr<AudioDevice> dev) {
  // A null device is ignored and the old one stays, so that audio() has something to refer to.
  if (dev) audio_ = std::move(dev);
}
void Engine::SetTextMetrics(std::unique_ptr<TextMetrics> m) {
  if (m) metrics_ = std::move(m);
}
void Engine::SetClipboard(std::unique_ptr<Clipboard> c) {
  if (c) clipboard_ = std::move(c);
}

void Clipboard::Write(const std::string&, std::function<void(bool)> done) {
  if (done) done(false);
}
void Clipboard::Read(const std::string&, std::function<void(std::optional<std::string>)> done) {
  if (done) done(std::nullopt);
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder build) { scenes_[name] = std::move(build); }

bool Engine::HasScene(const std::string& name) const { return scenes_.count(name) > 0; }

std::vector<std::string> Engine::SceneNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : scenes_) out.push_back(k);
  return out;
}

void Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    log::Error("cannot load scene \"" + name + "\": no such scene; staying on \"" + currentScene_ + "\"");
    return;
  }
  // Only the name is kept, so the last valid request before the switch wins.
  pendingScene_ = name;
}

bool Engine::LoadSceneNow(const std::string& name) {
  if (!HasScene(name)) {
    log::Error("cannot load scene \"" + name + "\": no such scene");
    return false;
  }
  ReplaceScene(name);
  return true;
}

GameObject* Engine::Find(std::string_view path) const { return root_ ? root_->Find(path) : nullptr; }

void Engine::PressBack() {
  if (backAction_) {
    auto f = backAction_;  // the action may load a scene and replace backAction_
    f();
  }
}

void Engine::PressKey(KeyPress k) {
  if (keyAction_) {
    auto f = keyAction_;  // as above: the action may replace itself
    f(k);
  }
}

void Engine::ReplaceScene(const std::string& name) {
  // Cleared first, so that a LoadScene call made by the teardown, the builder or an Awake below
  // survives and takes effect at the end of the next frame.
  pendingScene_.clear();
  if (root_) {
    NotifyDestroy(root_.get());
    root_.reset();  // every handle into the old scene reads empty from here
  }
  // This comes after the OnDestroy calls so that owned timers they add are dropped as well. Timers
  // without an owner carry over into the new scene.
  std::erase_if(timers_, [](const Timer& t) { return t.hasOwner; });
  destroys_.clear();
  toStart_.clear();
  backAction_ = nullptr;
  keyAction_ = nullptr;
  pressedObject_.reset();
  eventSystem_.Forget();
  currentScene_ = name;
  root_ = std::make_shared<GameObject>(name);
  scenes_[name](*root_);
  // Waking waits until the builder has finished, so each Awake of the built tree can find the
  // other objects.
  WakeTree(root_.get());
}

// ---------------------------------------------------------------- objects

static void MarkLive(GameObject* obj, std::vector<GameObject*>& order) {
  order.push_back(obj);
  for (auto& c : obj->children()) MarkLive(c.get(), order);
}

void Engine::WakeTree(GameObject* obj) {
  std::vector<GameObject*> order;
  MarkLive(obj, order);
  // Every object is live before the first Awake runs. The list is a snapshot without objects
  // created during waking; Instantiate wakes those itself because their parent is already live.
  for (GameObject* o : order) o->live_ = true;
  // Index loops: a waking component may add components or children.
  for (GameObject* o : order)
    for (size_t i = 0; i < o->components_.size(); ++i) WakeComponent(o->components_[i].get());
}

void Engine::WakeComponent(Component* c) {
  // A component can be reached twice, once when added to a live object and again by WakeTree's
  // loop. The flag is set before Awake so that the second visit does nothing.
  if (c->awoken_) return;
  c->awoken_ = true;
  c->Awake();
  toStart_.push_back(Handle<Component>(c));
}

GameObject* Engine::Instantiate(const Template& tmpl, GameObject* parent, Vec3 pos, const std::string& name) {
  if (!parent) parent = root_.get();
  // Built detached from the live tree so that nothing wakes half-made.
  auto obj = std::make_shared<GameObject>(name);
  if (tmpl) tmpl(*obj);
  obj->parent_ = parent;
  parent->children_.push_back(obj);
  // Set after the template and the parent link, so `pos` overrides a position the template gave,
  // and before waking, so Awake sees it.
  obj->SetPosition(pos);
  // Under a parent that is not live nothing wakes yet; the object wakes later with the tree it
  // belongs to.
  if (parent->live_) WakeTree(obj.get());
  return obj.get();
}

void Engine::Destroy(GameObject* obj, float delay) {
  if (!obj || obj->removed_) return;
  // Marked at once so that drawing, picking and owned timers ignore the object while it is still
  // in the tree. A delayed removal leaves it unmarked and working until its time comes.
  if (delay <= 0) obj->destroyPending_ = true;
  destroys_.push_back({delay <= 0 ? kEndOfFrame : time_ + delay, Handle<GameObject>(obj)});
}

void Engine::Invoke(Component* owner, float delay, std::function<void()> f) {
  // A negative delay counts as 0. The stored frame number holds such a call back: asked for in
  // frame 7, it runs in frame 8.
  Timer t{time_ + std::max(0.0f, delay), {}, owner != nullptr, std::move(f), timerSeq_++, frameCount_};
  // hasOwner is kept apart from the handle because an empty handle alone could mean either no
  // owner or one that has died.
  if (owner) t.owner = Handle<GameObject>(owner->gameObject());
  timers_.push_back(std::move(t));
}

void Engine::NotifyDestroy(GameObject* obj) {
  // Children are told before their parent, and all of them while the tree is still whole.
  for (auto& c : obj->children_) NotifyDestroy(c.get());
  for (auto& c : obj->components_) c->OnDestroy();
  obj->removed_ = true;
}

void Engine::RemoveNow(GameObject* obj) {
  // When a parent and its child are both due, removing the parent has already notified the child,
  // which must not be told twice.
  if (obj->removed_) return;
  NotifyDestroy(obj);
  if (GameObject* p = obj->parent_) {
    auto& v = p->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == obj; });
    if (it != v.end()) {
      auto keep = *it;  // the object dies when `keep` goes, after the erase
      v.erase(it);
    }
  }
}

void Engine::ApplyDestroys() {
  if (destroys_.empty()) return;
  std::vector<PendingDestroy> due;
  std::vector<PendingDestroy> later;
  for (auto& d : destroys_) (d.due == kEndOfFrame || d.due <= time_ ? due : later).push_back(d);
  // The later ones are put back before anything is removed, so a Destroy called from OnDestroy
  // joins the new list and waits for the next frame's end.
  destroys_ = std::move(later);
  for (auto& d : due)
    if (GameObject* o = d.obj.get()) RemoveNow(o);
}

void Engine::RunTimers() {
  if (timers_.empty()) return;
  std::vector<Timer> due;
  std::vector<Timer> later;
  for (auto& t : timers_) (t.due <= time_ && t.frame < frameCount_ ? due : later).push_back(std::move(t));
  // Restored before the calls run, so an Invoke made inside one of them is kept without disturbing
  // the loop over `due`.
  timers_ = std::move(later);
  // Calls run by due time, and those due at the same moment in the order they were asked for.
  std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (auto& t : due) {
    if (t.hasOwner) {
      GameObject* o = t.owner.get();
      // Checked right before each call, since an earlier call in this batch may have destroyed the
      // owner.
      if (!o || o->destroyPending_) continue;
    }
    try {
      t.f();
    } catch (const std::exception& e) {
      log::Error(std::string("unhandled error in a delayed call: ") + e.what());
    } catch (...) {
      log::Error("unhandled error in a delayed call");
    }
  }
}

// ---------------------------------------------------------------- posts

void Engine::Post(std::function<void()> f) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(postMu_);
    posted_.push_back(std::move(f));
    wake = wakeHook_;
  }
  // Called after the lock is released, so a hook that itself calls Post does not deadlock.
  if (wake) wake();
}

void Engine::Vibrate(int ms) {
  ++vibrations_;
  if (vibrateHook_) vibrateHook_(ms);
}

void Engine::SetWakeHook(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(postMu_);
  wakeHook_ = std::move(wake);
}

void Engine::RunPosted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(postMu_);
    // The swap keeps the lock short and lets posted calls post again; those new calls run in the
    // next frame.
    batch.swap(posted_);
  }
  for (auto& f : batch) {
    try {
      f();
    } catch (const std::exception& e) {
      log::Error(std::string("unhandled error in a posted call: ") + e.what());
    } catch (...) {
      log::Error("unhandled error in a posted call");
    }
  }
}

// ---------------------------------------------------------------- frame

void Engine::ForEachActive(GameObject* obj, const std::function<void(Component*)>& f) {
  if (!obj->active_ || obj->removed_) return;
  for (auto& c : obj->components_) f(c.get());
  for (auto& c : obj->children_) ForEachActive(c.get(), f);
}

void Engine::StartPending() {
  // Start may instantiate more objects, whose components join the list.
  for (size_t pass = 0; pass < 8 && !toStart_.empty(); ++pass) {
    std::vector<Handle<Component>> batch;
    batch.swap(toStart_);
    for (auto& h : batch) {
      Component* c = h.get();
      if (!c || c->started_) continue;
      if (!c->gameObject()->activeInHierarchy()) {
        // An inactive object's component stays on the list until a later pass finds it active. The
        // test after the batch ends the loop when only such entries or dead ones remain.
        toStart_.push_back(h);
        continue;
      }
      c->started_ = true;
      c->Start();
    }
    if (std::all_of(toStart_.begin(), toStart_.end(), [](auto& h) {
          Component* c = h.get();
          return !c || !c->gameObject()->activeInHierarchy();
        }))
      break;
  }
}

void Engine::Frame(float dt) {
  // A pause of 2 s advances the game by only 0.333 s, and a negative step counts as 0.
  deltaTime_ = std::clamp(dt, 0.0f, kMaxDeltaTime);
  time_ += deltaTime_;
  frameCount_++;
  keepAwake_ = false;

  RunPosted();
  StartPending();
  DispatchPointer();
  // Run again because pointer handlers may have created objects, which should start before this
  // frame's updates.
  StartPending();

  auto runPhase = [&](bool late) {
    // The phase runs over a snapshot of handles: components that die or become inactive on the way
    // are skipped, and new ones wait for a later phase.
    std::vector<Handle<Component>> list;
    ForEachActive(root_.get(), [&](Component* c) {
      if (c->started_) list.push_back(Handle<Component>(c));
    });
    for (auto& h : list) {
      Component* c = h.get();
      if (!c || !c->gameObject()->activeInHierarchy()) continue;
      late ? c->LateUpdate() : c->Update();
    }
  };
  runPhase(false);
  RunTimers();
  runPhase(true);

  // Removals come before the scene change, which would otherwise discard the list of due ones.
  ApplyDestroys();
  // By value: ReplaceScene clears pendingScene_ before it reads the name.
  if (!pendingScene_.empty()) ReplaceScene(std::string(pendingScene_));
  // Saved for Busy, which is asked between frames; the next Frame clears keepAwake_ before
  // components can set it again.
  keepAwakeLast_ = keepAwake_;
}

bool Engine::Busy() const {
  {
    std::lock_guard<std::mutex> lock(postMu_);
    if (!posted_.empty()) return true;
  }
  if (pointerHeld_ || !events_.empty() || keepAwakeLast_ || !pendingScene_.empty()) return true;
  for (auto& d : destroys_)
    if (d.due == kEndOfFrame || d.due <= time_) return true;
  // Components waiting on an inactive object do not count, or the loop would never sleep while one
  // exists.
  for (auto& h : toStart_)
    if (Component* c = h.get(); c && c->gameObject()->activeInHierarchy()) return true;
  return false;
}

float Engine::SecondsUntilNextTimer() const {
  float next = std::numeric_limits<float>::infinity();
  for (auto& t : timers_) next = std::min(next, t.due);
  // At time 10 with entries due at 11 and 12.5 the answer is 1; anything overdue gives 0.
  for (auto& d : destroys_) next = std::min(next, d.due == kEndOfFrame ? time_ : d.due);
  if (std::isinf(next)) return -1;
  return std::max(0.0f, next - time_);
}

// ---------------------------------------------------------------- pointer

void Engine::PointerDown(Vec2 s) { events_.push_back({PointerEvent::Down, s, 0}); }
void Engine::PointerMove(Vec2 s) { events_.push_back({PointerEvent::Move, s, 0}); }
void Engine::PointerUp(Vec2 s) { events_.push_back({PointerEvent::Up, s, 0}); }
void Engine::Wheel(float dy) { events_.push_back({PointerEvent::Wheel, pointer_, dy}); }

// Widgets get the pointer through the event system; objects with colliders
// get press and release here.
void Engine::DispatchPointer() {
  while (!events_.empty()) {
    PointerEvent ev = events_.front();
    // Taken off before it is handled, so a handler may queue more events, which this same loop
    // then processes.
    events_.pop_front();
    switch (ev.kind) {
      case PointerEvent::Down: {
        // A second pointer (mouse and finger together) while an object is
        // held: the held one keeps the press and gets the next release.
        if (pressedObject_) break;
        pointer_ = ev.pos;
        pointerHeld_ = true;
        eventSystem_.Press(RaycastAll(ev.pos), ev.pos);
        GameObject* hit = PickCollider(ev.pos);
        pressedObject_ = Handle<GameObject>(hit);
        if (hit) {
          for (size_t i = 0; i < hit->components_.size(); ++i) {
            Component* c = hit->components_[i].get();
            if (c->started_ || c->awoken_) c->OnPointerDown();
          }
        }
        break;
      }
      case PointerEvent::Move:
        // Unlike a press, a move reaches the event system before pointer_ changes, so
        // pointerPosition() still gives the previous place during this call.
        eventSystem_.Move(ev.pos);
        pointer_ = ev.pos;
        break;
      case PointerEvent::Up: {
        pointer_ = ev.pos;
        pointerHeld_ = false;
        // The release goes to the object that took the press, wherever the pointer is now, unless
        // that object has died since.
        if (GameObject* o = pressedObject_.get()) {
          for (size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->OnPointerUp();
        }
        pressedObject_.reset();
        eventSystem_.Release(ev.pos);
        break;
      }
      case PointerEvent::Wheel:
        eventSystem_.Wheel(RaycastAll(ev.pos), ev.dy);
        break;
    }
  }
}

GameObject* Engine::PickCollider(Vec2 screen) const {
  Vec3 w = camera_.ScreenToWorld({screen.x, screen.y, 0});
  GameObject* best = nullptr;
  int bestOrder = std::numeric_limits<int>::min();
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    // A piece captured this frame is still in the tree until the frame ends.
    if (!o->activeSelf() || o->removed_ || o->destroyPending_) return;
    if (auto* col = o->GetComponent<Collider>(); col && col->Contains(w)) {
      auto* sr = o->GetComponent<SpriteRenderer>();
      int order = sr ? sr->sortingOrder : 0;
      // On equal order the later object in the tree wins, which matches drawing, where it lies on
      // top.
      if (order >= bestOrder) {
        bestOrder = order;
        best = o;
      }
    }
    for (auto& c : o->children_) walk(c.get());
  };
  if (root_) walk(root_.get());
  return best;
}

}  // namespace eng
