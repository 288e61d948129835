/*
 * Drives an engine by hand: callers load a scene, send pointer input and advance time, then
 * inspect the recorded sounds, the clipboard and the widgets. World positions go through the
 * camera to the screen methods, which send one pointer event and run one frame. Taps on widgets
 * end in those same methods.
 */
#include "engine/backend/headless/headless.h"

#include "engine/log.h"

namespace eng::testing {

HeadlessApp::HeadlessApp(Vec2 screen, bool quietLog) {
  engine_.camera().screenSize = screen;
  auto dev = std::make_unique<RecordingAudioDevice>();
  // The engine takes ownership below; this pointer and clipboard_ stay usable only while the
  // engine keeps these objects.
  audio_ = dev.get();
  engine_.SetAudioDevice(std::move(dev));
  auto clip = std::make_unique<MemoryClipboard>();
  clipboard_ = clip.get();
  engine_.SetClipboard(std::move(clip));
  if (quietLog) log::SetStderr(false);
}

// The log switch is global, so it is turned back on for whatever runs next, even if quietLog was
// false.
HeadlessApp::~HeadlessApp() { log::SetStderr(true); }

bool HeadlessApp::Load(const std::string& scene) {
  if (!engine_.LoadSceneNow(scene)) return false;
  Step();
  return true;
}

void HeadlessApp::Step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) engine_.Frame(dt);
}

void HeadlessApp::Advance(float seconds, float dt) {
  // Whole frames are run, so the clock may pass the end. The small tolerance stops float rounding
  // from costing an extra frame.
  float end = engine_.time() + seconds;
  while (engine_.time() < end - 1e-6f) engine_.Frame(dt);
}

static Vec2 ToScreen(const Engine& e, Vec3 w) { return e.camera().WorldToScreen(w); }

void HeadlessApp::PressWorld(Vec3 w) { PressScreen(ToScreen(engine_, w)); }
void HeadlessApp::MoveWorld(Vec3 w) { MoveScreen(ToScreen(engine_, w)); }
void HeadlessApp::ReleaseWorld(Vec3 w) { ReleaseScreen(ToScreen(engine_, w)); }

void HeadlessApp::DragWorld(Vec3 from, Vec3 to) {
  PressWorld(from);
  constexpr int kSteps = 4;
  // Moves land at a quarter, half, three quarters and the full way: x from 0 to 8 visits 2, 4, 6
  // and 8.
  for (int i = 1; i <= kSteps; ++i) {
    float t = float(i) / kSteps;
    MoveWorld({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0});
  }
  ReleaseWorld(to);
}

void HeadlessApp::PressScreen(Vec2 s) {
  engine_.PointerDown(s);
  Step();
}
void HeadlessApp::MoveScreen(Vec2 s) {
  engine_.PointerMove(s);
  Step();
}
void HeadlessApp::ReleaseScreen(Vec2 s) {
  engine_.PointerUp(s);
  Step();
}
void HeadlessApp::TapScreen(Vec2 s) {
  PressScreen(s);
  ReleaseScreen(s);
}

bool HeadlessApp::Tap(GameObject* w) {
  if (!w || !w->activeInHierarchy()) return false;
  auto* rt = w->GetComponent<RectTransform>();
  if (!rt) return false;
  // True means only that the tap was sent, not that the widget reacted.
  TapScreen(rt->ScreenRect().Center());
  return true;
}

bool HeadlessApp::Tap(const std::string& path) { return Tap(Find(path)); }

std::string HeadlessApp::Text(const std::string& path) const {
  GameObject* o = Find(path);
  if (!o) return "";
  auto* l = o->GetComponent<Label>();
  return l ? l->text : "";
}

bool HeadlessApp::Visible(const std::string& path) const {
  GameObject* o = Find(path);
  return o && o->activeInHierarchy();
}

}  // namespace eng::testing
