#pragma once
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace eng::testing {

// A clipboard in memory; `broken` makes it fail as a system's can.
class MemoryClipboard : public Clipboard {
 public:
  std::optional<std::string> text;
  bool broken = false;
  int reads = 0;
  void Write(const std::string& t, std::function<void(bool)> done) override {
    if (!broken) text = t;
    done(!broken);
  }
  void Read(const std::string&, std::function<void(std::optional<std::string>)> done) override {
    ++reads;
    done(broken ? std::nullopt : text);
  }
};

// Runs scenes without a window or an audio device: the test driver. Owns the
// engine (in-memory preferences, a recording audio device, log to capture).
class HeadlessApp {
 public:
  // `screen`: the logical screen the scenes are laid out for.
  explicit HeadlessApp(Vec2 screen, bool quietLog = true);
  ~HeadlessApp();

  Engine& engine() { return engine_; }
  RecordingAudioDevice& audio() { return *audio_; }
  Prefs& prefs() { return engine_.prefs(); }
  MemoryClipboard& clipboard() { return *clipboard_; }

  // Loads the scene now and runs one frame so every Start has run.
  bool Load(const std::string& scene);
  void Step(int frames = 1, float dt = 1.0f / 60);
  // Steps frames of `dt` until `seconds` of game time have passed.
  void Advance(float seconds, float dt = 1.0f / 60);

  // Pointer at world positions (through the camera) or screen positions.
  // Each call queues the event and runs one frame.
  void PressWorld(Vec3 world);
  void MoveWorld(Vec3 world);
  void ReleaseWorld(Vec3 world);
  // Press at `from`, move in a few frames to `to`, release there.
  void DragWorld(Vec3 from, Vec3 to);
  void PressScreen(Vec2 screen);
  void MoveScreen(Vec2 screen);
  void ReleaseScreen(Vec2 screen);
  void TapScreen(Vec2 screen);
  // Taps the centre of a widget found by its path from the scene root.
  // Returns false when there is no such active widget.
  bool Tap(const std::string& path);
  bool Tap(GameObject* widget);

  GameObject* Find(const std::string& path) const { return engine_.Find(path); }
  // Text of the Label on the object at `path`, or "" when absent.
  std::string Text(const std::string& path) const;
  bool Visible(const std::string& path) const;

 private:
  Engine engine_;
  RecordingAudioDevice* audio_;
  MemoryClipboard* clipboard_;
};

}  // namespace eng::testing
