#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/event_system.h"
#include "engine/object.h"
#include "engine/prefs.h"

namespace eng {

class Label;

// Builds an object's subtree (components and children) into `self`.
using Template = std::function<void(GameObject& self)>;
using SceneBuilder = std::function<void(GameObject& root)>;

// Measures wrapped text; the backend with real fonts installs one.
struct TextMetrics {
  virtual ~TextMetrics() = default;
  // Height in pixels of `text` wrapped at `width`.
  virtual float WrappedHeight(const std::string& text, float fontSize, float width, bool bold) const;
  // Width in pixels of `text` on one line.
  virtual float LineWidth(const std::string& text, float fontSize, bool bold) const;
};

// The system's clipboard, where the backend has one; by default there is
// none, and both calls say so.
struct Clipboard {
  virtual ~Clipboard() = default;
  // Hands `done` whether the text reached the clipboard. Where the system
  // answers later (a browser), `done` runs after the call returns, on the
  // main thread.
  virtual void Write(const std::string& text, std::function<void(bool ok)> done);
  // Hands `done` the clipboard's text, or null when it cannot be read.
  // Where the system has to ask the player (a browser), `ask` is the
  // question; `done` may then run after the call returns, on the main
  // thread.
  virtual void Read(const std::string& ask, std::function<void(std::optional<std::string>)> done);
};

// `text` on one line within `width`: line breaks and other control characters
// become spaces, and what does not fit is cut at a character with "…".
std::string FitOneLine(const std::string& text, float fontSize, float width, bool bold,
                       const TextMetrics& metrics);

// `text` wrapped inside width x height: at the largest whole size from
// `fontSize` down to `minFontSize` whose lines fit; when even that is too
// tall, at `minFontSize` and cut after what fits, with "…".
struct FittedText {
  std::string text;
  float fontSize = 0;
};
FittedText FitWrapped(const std::string& text, float fontSize, float minFontSize, float width, float height,
                      bool bold, const TextMetrics& metrics);

// The frame loop, scenes, time, pointer and the services components use.
// One engine exists at a time; components reach it through Engine::Get().
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& Get();
  static bool Exists();

  // ---- scenes
  void RegisterScene(const std::string& name, SceneBuilder build);
  bool HasScene(const std::string& name) const;
  std::vector<std::string> SceneNames() const;
  // Replaces the current scene at the end of this frame. An unknown name is
  // logged and ignored.
  void LoadScene(const std::string& name);
  // Builds and wakes a scene right away (start-up and tests).
  bool LoadSceneNow(const std::string& name);
  const std::string& currentScene() const { return currentScene_; }
  GameObject* sceneRoot() const { return root_.get(); }
  // Path from the scene root, e.g. "Canvas/SetPanel".
  GameObject* Find(std::string_view path) const;

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // The Escape key or a phone's back key; the scene's builder decides.
  void SetBackAction(std::function<void()> f) { backAction_ = std::move(f); }
  // For an overlay that takes the back key for a while and then gives it back.
  const std::function<void()>& backAction() const { return backAction_; }
  void PressBack();
  // Other keys, for play without a pointer; Escape and back stay PressBack.
  enum class Key { kLeft, kRight, kUp, kDown, kEnter, kSpace, kLetter };
  struct KeyPress {
    Key key;
    char letter = 0;  // kLetter: 'a' to 'z'
  };
  void SetKeyAction(std::function<void(KeyPress)> f) { keyAction_ = std::move(f); }
  void PressKey(KeyPress k);

  // ---- objects
  // Creates an object under `parent` from `tmpl`, at world position `pos`,
  // and wakes its components before returning. Components wake whether or
  // not their object is active; Start waits until it is.
  GameObject* Instantiate(const Template& tmpl, GameObject* parent, Vec3 pos,
                          const std::string& name = "Clone");
  // Removed at the end of this frame, or `delay` seconds of game time later.
  void Destroy(GameObject* obj, float delay = 0);
  // Runs `f` once, `delay` seconds of game time later, unless `owner` is gone.
  // With no owner it always runs (and survives scene changes); a delay of 0
  // runs it on the next frame, never inside the call.
  void Invoke(Component* owner, float delay, std::function<void()> f);

  // ---- time
  float deltaTime() const { return deltaTime_; }
  float time() const { return time_; }
  long frameCount() const { return frameCount_; }
  // Longest step a frame may take; a longer wall-clock gap is cut to this.
  static constexpr float kMaxDeltaTime = 0.333f;

  // ---- pointer (logical screen pixels)
  Vec2 pointerPosition() const { return pointer_; }
  bool pointerHeld() const { return pointerHeld_; }
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);
  void Wheel(float dy);
  Camera& camera() { return camera_; }
  const Camera& camera() const { return camera_; }

  // ---- event system
  bool IsPointerOverWidget() const;
  // Every raycast-target widget under `screen`, topmost first.
  std::vector<GameObject*> RaycastAll(Vec2 screen) const;

  // ---- frame
  // One frame: pointer dispatch, Update, due delayed calls, LateUpdate, then
  // destructions and a pending scene change. Drawing is the backend's.
  void Frame(float dt);
  // Whether the next frame is needed now (something moves or waits), else
  // how long the loop may sleep: seconds until the next delayed call, or a
  // negative value for "until the next input event".
  bool Busy() const;
  float SecondsUntilNextTimer() const;
  // A component that animates calls this during a frame to get the next one.
  void KeepAwake() { keepAwake_ = true; }

  // ---- the one way back from other threads
  // Safe from any thread: runs `f` on the main thread at the start of the
  // next frame (never inside the call) and wakes a sleeping loop. Guard what
  // `f` touches with handles: its object may be gone by then.
  void Post(std::function<void()> f);
  // The backend's way to end a wait for input from another thread.
  void SetWakeHook(std::function<void()> wake);

  // ---- services
  Prefs& prefs() { return prefs_; }
  AudioDevice& audio() { return *audio_; }
  void SetAudioDevice(std::unique_ptr<AudioDevice> dev);
  const TextMetrics& textMetrics() const { return *metrics_; }
  void SetTextMetrics(std::unique_ptr<TextMetrics> m);
  Clipboard& clipboard() { return *clipboard_; }
  void SetClipboard(std::unique_ptr<Clipboard> c);
  // A short buzz of the device, where it has one (a phone's browser); the
  // backend sets how. Counted, so tests can see it.
  void Vibrate(int ms);
  void SetVibrateHook(std::function<void(int ms)> hook) { vibrateHook_ = std::move(hook); }
  int vibrations() const { return vibrations_; }

  // Wakes a component added to a live object (GameObject::AddComponent).
  void WakeComponent(Component* c);

 private:
  struct Timer {
    float due;
    Handle<GameObject> owner;
    bool hasOwner;
    std::function<void()> f;
    long seq;
    long frame;  // the frame that asked; a call never runs in it
  };
  struct PendingDestroy {
    float due;
    Handle<GameObject> obj;
  };

  void WakeTree(GameObject* obj);
  void StartPending();
  void ForEachActive(GameObject* obj, const std::function<void(Component*)>& f);
  void RunTimers();
  void ApplyDestroys();
  void RemoveNow(GameObject* obj);
  void NotifyDestroy(GameObject* obj);
  void DispatchPointer();
  GameObject* PickCollider(Vec2 screen) const;
  void ReplaceScene(const std::string& name);
  void RunPosted();

  std::map<std::string, SceneBuilder> scenes_;
  std::string currentScene_;
  std::string pendingScene_;
  std::shared_ptr<GameObject> root_;
  std::vector<Handle<Component>> toStart_;

  std::vector<Timer> timers_;
  long timerSeq_ = 0;
  std::vector<PendingDestroy> destroys_;

  float deltaTime_ = 0;
  float time_ = 0;
  long frameCount_ = 0;
  bool keepAwake_ = false;
  bool keepAwakeLast_ = true;
  bool quitRequested_ = false;
  std::function<void()> backAction_;
  std::function<void(KeyPress)> keyAction_;

  Camera camera_;
  Vec2 pointer_;
  bool pointerHeld_ = false;
  struct PointerEvent {
    enum Kind { Down, Move, Up, Wheel } kind;
    Vec2 pos;
    float dy;
  };
  std::deque<PointerEvent> events_;
  Handle<GameObject> pressedObject_;
  EventSystem eventSystem_;

  // Posted calls; the only state another thread touches.
  mutable std::mutex postMu_;
  std::vector<std::function<void()>> posted_;
  std::function<void()> wakeHook_;

  std::function<void(int)> vibrateHook_;
  int vibrations_ = 0;

  Prefs prefs_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<TextMetrics> metrics_;
  std::unique_ptr<Clipboard> clipboard_ = std::make_unique<Clipboard>();
};

}  // namespace eng
