#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "engine/backend/headless/headless.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/trail.h"
#include "engine/ui.h"

using namespace eng;
using eng::testing::HeadlessApp;

namespace {

std::vector<std::string>* g_calls = nullptr;

struct Recorder : Component {
  std::string tag;
  explicit Recorder(std::string t) : tag(std::move(t)) {}
  void Awake() override { g_calls->push_back(tag + ".Awake"); }
  void Start() override { g_calls->push_back(tag + ".Start"); }
  void Update() override { g_calls->push_back(tag + ".Update"); }
  void LateUpdate() override { g_calls->push_back(tag + ".LateUpdate"); }
  void OnPointerDown() override { g_calls->push_back(tag + ".Down"); }
  void OnPointerUp() override { g_calls->push_back(tag + ".Up"); }
  void OnDestroy() override {
    if (g_calls) g_calls->push_back(tag + ".Destroy");  // the fixture tears down first
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  std::vector<std::string> calls;
  HeadlessApp app;
};

TEST_F(EngineTest, SceneWakesEverythingBeforeAnyStartThenRunsFramePhasesInOrder) {
  app.engine().RegisterScene("S", [](GameObject& root) {
    root.CreateChild("A")->AddComponent<Recorder>("a");
    root.CreateChild("B")->AddComponent<Recorder>("b");
  });
  ASSERT_TRUE(app.Load("S"));
  std::vector<std::string> want = {"a.Awake", "b.Awake", "a.Start", "b.Start",
                                   "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"};
  EXPECT_EQ(calls, want);
}

TEST_F(EngineTest, InactiveObjectsGetNoCallbacksAndStartWaitsForActivation) {
  GameObject* a = nullptr;
  app.engine().RegisterScene("S", [&](GameObject& root) {
    a = root.CreateChild("A");
    a->AddComponent<Recorder>("a");
    a->SetActive(false);
  });
  app.Load("S");
  EXPECT_EQ(calls, std::vector<std::string>{"a.Awake"});
  a->SetActive(true);
  calls.clear();
  app.Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(EngineTest, DestroyTakesEffectAtEndOfFrameAndEmptiesHandles) {
  app.engine().RegisterScene("S", [](GameObject&) {});
  app.Load("S");
  GameObject* obj = app.engine().Instantiate([](GameObject& o) { o.AddComponent<Recorder>("x"); },
                                             app.engine().sceneRoot(), {1, 2, 0}, "X");
  ObjectHandle h(obj);
  Handle<Recorder> hc(obj->GetComponent<Recorder>());
  EXPECT_EQ(obj->position(), (Vec3{1, 2, 0}));
  app.engine().Destroy(obj);
  EXPECT_TRUE(h) << "still there until the frame ends";
  EXPECT_TRUE(obj->destroyPending());
  app.Step();
  EXPECT_FALSE(h);
  EXPECT_FALSE(hc);
  EXPECT_EQ(app.Find("X"), nullptr);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "x.Destroy"), calls.end());
}

TEST_F(EngineTest, DelayedDestroyAndDelayedCallsFollowTheGameClock) {
  app.engine().RegisterScene("S", [](GameObject& r) { r.CreateChild("Owner")->AddComponent<Recorder>("o"); });
  app.Load("S");
  GameObject* fx = app.engine().Instantiate({}, nullptr, {}, "Fx");
  ObjectHandle h(fx);
  app.engine().Destroy(fx, 1.2f);
  int fired = 0, orphan = 0;
  auto* owner = app.Find("Owner")->GetComponent<Recorder>();
  app.engine().Invoke(owner, 0.2f, [&] { fired++; });
  app.engine().Invoke(nullptr, 0, [&] { orphan++; });
  EXPECT_EQ(orphan, 0) << "never inside the call";
  app.Advance(0.1f);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(orphan, 1);
  app.Advance(0.15f);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(h);
  app.Advance(1.0f);
  EXPECT_FALSE(h);
  EXPECT_EQ(fired, 1);
}

struct Asker : Component {
  int* hits = nullptr;
  long askedIn = -1;
  long ranIn = -1;
  void Update() override {
    if (askedIn < 0) {
      askedIn = Engine::Get().frameCount();
      Engine::Get().Invoke(nullptr, 0, [this] { ranIn = Engine::Get().frameCount(); });
    }
  }
};

TEST_F(EngineTest, ZeroDelayCallAskedDuringAFrameRunsOnTheNextFrame) {
  app.engine().RegisterScene("S", [](GameObject& r) { r.CreateChild("A")->AddComponent<Asker>(); });
  app.Load("S");
  auto* a = app.Find("A")->GetComponent<Asker>();
  EXPECT_EQ(a->ranIn, -1);
  app.Step();
  EXPECT_EQ(a->ranIn, a->askedIn + 1);
}

TEST_F(EngineTest, DelayedCallOfADestroyedOwnerNeverRuns) {
  app.engine().RegisterScene("S", [](GameObject& r) { r.CreateChild("Owner")->AddComponent<Recorder>("o"); });
  app.Load("S");
  GameObject* o = app.Find("Owner");
  int fired = 0;
  app.engine().Invoke(o->GetComponent<Recorder>(), 0.1f, [&] { fired++; });
  app.engine().Destroy(o);
  app.Advance(0.5f);
  EXPECT_EQ(fired, 0);
}

TEST_F(EngineTest, UnknownSceneLogsOneErrorAndKeepsTheCurrentScene) {
  app.engine().RegisterScene("S", [](GameObject& r) { r.CreateChild("Here"); });
  app.Load("S");
  log::Capture cap;
  app.engine().LoadScene("NoSuchScene");
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "S");
  EXPECT_NE(app.Find("Here"), nullptr);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Error);
  EXPECT_NE(cap.lines()[0].text.find("NoSuchScene"), std::string::npos);
}

TEST_F(EngineTest, SceneChangeHappensAtEndOfFrameAndEmptiesOldHandles) {
  app.engine().RegisterScene("A", [](GameObject& r) { r.CreateChild("InA")->AddComponent<Recorder>("a"); });
  app.engine().RegisterScene("B", [](GameObject& r) { r.CreateChild("InB")->AddComponent<Recorder>("b"); });
  app.Load("A");
  ObjectHandle old(app.Find("InA"));
  calls.clear();
  app.engine().LoadScene("B");
  EXPECT_TRUE(old);
  app.Step();
  EXPECT_FALSE(old);
  EXPECT_EQ(app.engine().currentScene(), "B");
  auto i = std::find(calls.begin(), calls.end(), "a.Destroy");
  auto j = std::find(calls.begin(), calls.end(), "b.Awake");
  ASSERT_NE(i, calls.end());
  ASSERT_NE(j, calls.end());
  EXPECT_LT(i, j);
}

TEST_F(EngineTest, PressGoesToTopmostColliderAndReleaseToThePressedObject) {
  app.engine().RegisterScene("S", [](GameObject& r) {
    for (auto [name, order] : {std::pair{"Low", 1}, std::pair{"High", 2}}) {
      GameObject* o = r.CreateChild(name);
      o->AddComponent<SpriteRenderer>()->sortingOrder = order;
      o->AddComponent<Collider>()->radius = 0.5f;
      o->AddComponent<Recorder>(name);
    }
    r.Find("Low")->localPosition = {0.2f, 0, 0};
  });
  app.Load("S");
  calls.clear();
  app.PressWorld({0.1f, 0, 0});
  app.ReleaseWorld({3, 3, 0});  // far away: still goes to the pressed object
  auto has = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) != calls.end(); };
  EXPECT_TRUE(has("High.Down"));
  EXPECT_TRUE(has("High.Up"));
  EXPECT_FALSE(has("Low.Down"));
  EXPECT_FALSE(has("Low.Up"));

  // Destroyed this frame: no longer pressable, the one beneath gets the press.
  calls.clear();
  app.engine().Destroy(app.Find("High"));
  app.engine().PointerDown(app.engine().camera().WorldToScreen({0.1f, 0, 0}));
  app.Step();
  EXPECT_FALSE(has("High.Down"));
  EXPECT_TRUE(has("Low.Down"));
}

TEST_F(EngineTest, CameraMapsHolesToTheDocumentedPixels) {
  const Camera& cam = app.engine().camera();
  struct Case { int x, y; float px, py; };
  for (Case c : {Case{3, 1, 270, 640}, Case{3, 3, 270, 512}, Case{0, 3, 78, 512}, Case{4, 6, 334, 320}}) {
    Vec2 s = cam.WorldToScreen({float(c.x - 3), float(c.y - 3), 0});
    EXPECT_FLOAT_EQ(s.x, c.px) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(s.y, c.py) << c.x << "," << c.y;
    Vec3 w = cam.ScreenToWorld({c.px, c.py, 0});
    EXPECT_NEAR(w.x, c.x - 3, 1e-5);
    EXPECT_NEAR(w.y, c.y - 3, 1e-5);
    EXPECT_FLOAT_EQ(w.z, cam.position.z) << "depth 0 lies on the camera plane";
  }
}

struct UiScene {
  static void Build(GameObject& r) {
    GameObject* canvas = r.CreateChild("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* panel = canvas->CreateChild("Panel");
    panel->AddComponent<RectTransform>()->rect = {100, 100, 200, 100};
    panel->AddComponent<UiImage>();
    GameObject* btn = panel->CreateChild("Button");
    btn->AddComponent<RectTransform>()->rect = {10, 10, 50, 40};
    btn->AddComponent<UiImage>();
    btn->AddComponent<Button>();
    GameObject* text = panel->CreateChild("Text");
    text->AddComponent<RectTransform>()->rect = {100, 10, 80, 40};
    text->AddComponent<Label>()->text = "积分";
  }
};

TEST_F(EngineTest, ButtonClicksOnReleaseInsideAndRaycastListsTopmostFirst) {
  app.engine().RegisterScene("S", UiScene::Build);
  app.Load("S");
  int clicks = 0;
  app.Find("Canvas/Panel/Button")->GetComponent<Button>()->AddListener([&] { clicks++; });
  EXPECT_EQ(app.Find("Canvas/Panel/Button")->GetComponent<RectTransform>()->ScreenRect(), (Rect{110, 110, 50, 40}));
  ASSERT_TRUE(app.Tap("Canvas/Panel/Button"));
  EXPECT_EQ(clicks, 1);
  // Pressed on the button, released off it: no click.
  app.PressScreen({120, 120});
  app.ReleaseScreen({400, 400});
  EXPECT_EQ(clicks, 1);
  auto hits = app.engine().RaycastAll({120, 120});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]->name, "Button");
  EXPECT_EQ(hits[1]->name, "Panel");
  EXPECT_TRUE(app.engine().RaycastAll({210, 120}).size() == 1) << "labels are not raycast targets by default";
  EXPECT_TRUE(app.engine().RaycastAll({50, 50}).empty());
  app.Find("Canvas/Panel")->SetActive(false);
  EXPECT_TRUE(app.engine().RaycastAll({120, 120}).empty()) << "hidden widgets are not hit";
}

TEST_F(EngineTest, ScaledWidgetGrowsAboutItsCentre) {
  app.engine().RegisterScene("S", UiScene::Build);
  app.Load("S");
  GameObject* b = app.Find("Canvas/Panel/Button");
  b->localScale = {1, 1.2f, 1};
  Rect r = b->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(r.w, 50);
  EXPECT_FLOAT_EQ(r.h, 48);
  EXPECT_FLOAT_EQ(r.y, 106);  // centre 130 stays put
}

TEST_F(EngineTest, DrawListIsStableWhileNothingMovesAndIdleEngineSleeps) {
  app.engine().RegisterScene("S", [](GameObject& r) {
    UiScene::Build(r);
    GameObject* p = r.CreateChild("Piece");
    p->AddComponent<SpriteRenderer>()->glyph = "卒";
    p->AddComponent<Trail>();
  });
  app.Load("S");
  app.Step(3);
  DrawList a, b;
  BuildDrawList(app.engine(), a);
  app.Find("Piece")->GetComponent<Trail>()->AddSample(app.engine().time());
  app.Step();
  app.Find("Piece")->GetComponent<Trail>()->AddSample(app.engine().time());
  BuildDrawList(app.engine(), b);
  EXPECT_EQ(a, b) << "a trail of a piece that did not move draws nothing";
  EXPECT_FALSE(app.engine().Busy());
  EXPECT_LT(app.engine().SecondsUntilNextTimer(), 0) << "no timer: sleep until input";
  app.Find("Piece")->localPosition = {1, 0, 0};
  BuildDrawList(app.engine(), b);
  EXPECT_FALSE(a == b);
}

TEST_F(EngineTest, TrailDropsSamplesOlderThanItsDuration) {
  app.engine().RegisterScene("S", [](GameObject& r) { r.CreateChild("P")->AddComponent<Trail>()->duration = 0.5f; });
  app.Load("S");
  auto* t = app.Find("P")->GetComponent<Trail>();
  for (int i = 0; i < 10; ++i) {
    app.Find("P")->localPosition = {float(i), 0, 0};
    t->AddSample(i * 0.1f);
  }
  t->UpdateTrail(0.9f, 0.1f);
  ASSERT_FALSE(t->samples().empty());
  EXPECT_GE(t->samples().front().time, 0.4f - 1e-6f);
  EXPECT_TRUE(t->Visible());
}

TEST_F(EngineTest, AudioSourceNeverOverlapsItselfAndStopsWithItsObject) {
  app.engine().RegisterScene("S", [](GameObject& r) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "tick";
    clip->samples.assign(44100, 0);  // 0.5 s stereo
    auto* s = r.CreateChild("Src")->AddComponent<AudioSource>();
    s->clip = clip;
  });
  app.Load("S");
  auto* s = app.Find("Src")->GetComponent<AudioSource>();
  s->Play();
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  app.Advance(0.6f);
  EXPECT_FALSE(s->isPlaying()) << "a non-looping clip ends";
  EXPECT_EQ(app.audio().played(), (std::vector<std::string>{"tick", "tick"}));
  std::set<int> voices;
  for (auto& e : app.audio().events()) voices.insert(e.voice);
  EXPECT_EQ(voices.size(), 1u);
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("zorvat-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    log::SetStderr(false);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    log::SetStderr(true);
  }
  std::filesystem::path dir;
};

TEST_F(PrefsTest, ValuesSurviveReopeningAndAbsentKeysReadZero) {
  std::string path = (dir / "prefs.sqlite3").string();
  {
    Prefs p;
    ASSERT_TRUE(p.Open(path));
    EXPECT_EQ(p.GetInt("BS1"), 0);
    EXPECT_FALSE(p.HasKey("BS1"));
    p.SetInt("BS1", 31);
    p.SetInt("BGMusicSwitch", -1);
    p.SetInt("BS1", 32);
  }
  Prefs q;
  ASSERT_TRUE(q.Open(path));
  EXPECT_EQ(q.GetInt("BS1"), 32);
  EXPECT_EQ(q.GetInt("BGMusicSwitch"), -1);
  EXPECT_EQ(q.GetInt("Missing", 7), 7);
}

TEST_F(PrefsTest, KeysAreDataNeverSql) {
  Prefs p;
  std::string evil = "x'); DROP TABLE prefs; --";
  p.SetInt(evil, 5);
  p.SetInt("other", 6);
  EXPECT_EQ(p.GetInt(evil), 5);
  EXPECT_EQ(p.GetInt("other"), 6);
}

TEST_F(PrefsTest, CorruptFileIsMovedAsideWithOneErrorLineAndDefaultsUsed) {
  std::string path = (dir / "prefs.sqlite3").string();
  {
    std::ofstream f(path, std::ios::binary);
    f << "this is not a database, it is a cat walking on a keyboard" << std::string(5000, 'x');
  }
  log::Capture cap;
  Prefs p;
  EXPECT_FALSE(p.Open(path));
  EXPECT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Error);
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt")) << "the old file is kept, not overwritten";
  EXPECT_EQ(p.GetInt("BS1"), 0);
  p.SetInt("BS1", 4);
  Prefs again;
  EXPECT_TRUE(again.Open(path)) << "a fresh store replaced the unreadable one";
  EXPECT_EQ(again.GetInt("BS1"), 4);
}

}  // namespace

TEST_F(EngineTest, PostedCallsRunOnTheMainThreadOnTheNextFrameAndWakeTheLoop) {
  Engine& e = app.engine();
  int wakes = 0;
  e.SetWakeHook([&] { ++wakes; });
  std::vector<std::thread::id> ranOn;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) e.Post([&] { ranOn.push_back(std::this_thread::get_id()); });
  });
  worker.join();
  EXPECT_EQ(wakes, 3);
  EXPECT_TRUE(ranOn.empty()) << "nothing runs inside Post";
  EXPECT_TRUE(e.Busy()) << "a waiting post keeps the loop from sleeping";
  // A call posted from a posted call waits for the frame after.
  e.Post([&] { e.Post([&] { ranOn.push_back({}); }); });
  app.Step();
  ASSERT_EQ(ranOn.size(), 3u);
  for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  app.Step();
  EXPECT_EQ(ranOn.size(), 4u);
  EXPECT_FALSE(e.Busy());
  e.Post([] { throw std::runtime_error("boom"); });
  log::Capture cap;
  app.Step();
  EXPECT_TRUE(cap.Contains("unhandled error in a posted call: boom"));
  e.SetWakeHook({});
}
