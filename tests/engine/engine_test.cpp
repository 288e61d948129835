/*
 * Drives the engine through a headless app and checks its rules on frame order, input, drawing,
 * sound, stored values, logging and small file reads. An engine test registers a scene from a
 * builder function, loads it, acts on it and then steps or advances the clock, because destroys,
 * scene changes and posted calls take effect at the end of a frame or on a later one. Recorder
 * components append their callbacks to one list, so order is checked by comparing or searching
 * strings. The store tests work on real SQLite files in a temporary directory and often reopen
 * them, so that what is checked is what reached the disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <thread>

#include <sqlite3.h>
#include <sys/stat.h>

#include "engine/backend/headless/headless.h"
#include "engine/files.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/trail.h"
#include "engine/ui.h"

using namespace eng;
using eng::testing::HeadlessApp;

namespace {

// Points at the running fixture's call list, and is null outside SetUp to TearDown. Recorder's
// callbacks, save OnDestroy, use it unchecked, so a Recorder may only live through frames inside
// an EngineTest.
std::vector<std::string>* g_calls = nullptr;

// Logs each callback as its tag, a dot and a short name, such as "a.Start". The tag tells apart
// several recorders that write to the same list.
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

// GoogleTest builds a new fixture for each test, so neither scenes nor recorded calls carry over.
// TearDown clears g_calls before the members are destroyed, and app goes before calls, being
// declared after it.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  std::vector<std::string> calls;
  HeadlessApp app{{540, 960}};  // a portrait screen
};

TEST_F(EngineTest, SceneWakesEverythingBeforeAnyStartThenRunsFramePhasesInOrder) {
  app.engine().RegisterScene("S", [](GameObject& root) {
    root.CreateChild("A")->AddComponent<Recorder>("a");
    root.CreateChild("B")->AddComponent<Recorder>("b");
  });
  // Load runs a whole first frame as well as building the scene, which is why Update and
  // LateUpdate are already in the list without a Step.
  ASSERT_TRUE(app.Load("S"));
  std::vector<std::string> want = {"a.Awake", "b.Awake", "a.Start", "b.Start",
                                   "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"};
  EXPECT_EQ(calls, want);
}

TEST_F(EngineTest, InactiveObjectsGetNoCallbacksAndStartWaitsForActivation) {
  GameObject* a = nullptr;
  app.engine().RegisterScene("S", [&](GameObject& root) {
    // The object is switched off inside the builder, after its component is added. It still gets
    // Awake, but Start is held back until the first frame in which it is active, and then comes
    // ahead of Update in that same frame.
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
  // One handle follows the object and the other its component; both must turn empty when the
  // object goes. After the Step the test asks only the handles and never touches obj, whose object
  // is gone by then.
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

// Three clocks are traced through the advances. At 0.1 s the zero-delay call has run and the 0.2 s
// one has not; at 0.25 s the latter has fired while Fx, due at 1.2 s, still lives; at 1.25 s Fx is
// gone and the owner's call has not fired a second time.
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

// Asks once, from inside its own Update, for a zero-delay call and notes the frame numbers of the
// asking and the running. A value of -1 means not yet, and it is also what keeps later Updates
// from asking again.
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
  // The Update that asks belongs to the frame run by Load, so at this point the call is waiting.
  // The single Step is the next frame, hence askedIn + 1.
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
  // The owner dies while its call still has 0.1 s to wait. Advancing well past that moment shows
  // that the call was dropped with its owner, not merely late.
  app.engine().Destroy(o);
  app.Advance(0.5f);
  EXPECT_EQ(fired, 0);
}

TEST_F(EngineTest, UnknownSceneLogsOneErrorAndKeepsTheCurrentScene) {
  app.engine().RegisterScene("S", [](GameObject& r) { r.CreateChild("Here"); });
  app.Load("S");
  // Capturing starts after the good load, so the one line counted below comes from the failed
  // change. The Step matters too: a scene change waits for the end of the frame, and only then is
  // it certain that the old scene stayed.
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
  // Drops what A's own start recorded. What remains is the change itself, where the old scene must
  // be destroyed before the new one wakes; both iterators point into the same list, so comparing
  // them compares the order of the calls.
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
    // The two discs overlap: with radius 0.5 and centres at x = 0 and x = 0.2, the press at x =
    // 0.1 lies inside both. The sorting order, 2 against 1, then decides for High.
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
  // Destroy only marks High, which stays in the scene until the frame ends. The press is sent in
  // before the Step, so it must skip an object that still exists but is marked to go.
  app.engine().Destroy(app.Find("High"));
  app.engine().PointerDown(app.engine().camera().WorldToScreen({0.1f, 0, 0}));
  app.Step();
  EXPECT_FALSE(has("High.Down"));
  EXPECT_TRUE(has("Low.Down"));
}

// The figures give 64 pixels to a world unit, with y pointing down on the screen. Hole (4, 6) is
// world (1, 3): x = 270 + 64 = 334 and y = 512 - 3 * 64 = 320. World y = 0 lands on 512, not on
// the middle row 480, so the view's centre lies half a unit above it. The way back is checked with
// a tolerance, as it divides in floating point.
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

// A small widget tree whose rectangles are relative to the parent. With the panel at (100, 100),
// the button covers (110, 110) to (160, 150) and the text (200, 110) to (280, 150). The screen
// points used by the tests are picked from these numbers, so moving a widget here means changing
// them as well.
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
  // The point lies in the button and in the panel behind it, and the list runs from front to back.
  // The canvas has no entry of its own. Below, (210, 120) falls on the text and the panel but
  // yields one hit, and (50, 50) lies outside the panel.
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
  // Unscaled, the button runs from y = 110 to 150. A scale of 1.2 makes it 48 high, and half of
  // that above the centre 130 puts the top edge at 106; the width keeps its 50 because the x scale
  // is 1.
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
  // Lets the scene settle before the first list is taken, so that any difference found later comes
  // from the trail samples or the move and not from starting up.
  app.Step(3);
  DrawList a, b;
  BuildDrawList(app.engine(), a);
  // Two samples are added at two different times but in one place. A trail between equal points
  // has no length, so the second list must equal the first, which was taken before any sample was
  // added here.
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
  // Ten samples, one unit and 0.1 s apart, cover times 0 to 0.9. At time 0.9 with a duration of
  // 0.5 the oldest that may stay is from 0.4; the small tolerance below allows for float rounding.
  // The samples left are at different places, so the trail still shows.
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
    // No rate or channel count is set, so the length rests on AudioClip's defaults: 44100 samples
    // over 2 channels at 44100 Hz make 0.5 s. The advance of 0.6 s below is chosen to pass its
    // end.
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
  // Both plays are recorded, yet all events carry a single voice number: the second Play takes
  // over the voice of the first instead of sounding beside it.
  EXPECT_EQ(app.audio().played(), (std::vector<std::string>{"tick", "tick"}));
  std::set<int> voices;
  for (auto& e : app.audio().events()) voices.insert(e.voice);
  EXPECT_EQ(voices.size(), 1u);
}

// Gives each test a directory of its own, named after the random seed and the test, and emptied
// first in case an earlier run left something there. Error lines are kept off stderr because many
// of these tests provoke them on purpose; TearDown must turn that back on for the tests that
// follow.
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
    // The inner scope closes this store before q opens it, so q can only see what was written to
    // the file. BS1 is set twice to show that the later value replaces the earlier one.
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

// The write observer hears of every write that succeeded, once, and of
// nothing else: reads, deleting an absent key and refused writes stay quiet.
TEST_F(PrefsTest, WriteObserverCountsExactlyTheWritesThatSucceeded) {
  // The starting store holds one number and one text, which gives the two deleting cases something
  // to delete and the repeated write an equal value to overwrite.
  const std::string path = (dir / "prefs.sqlite3").string();
  { Prefs p; ASSERT_TRUE(p.Open(path)); p.SetInt("BS1", 4); p.SetText("Kept1", "x"); }
  struct Case {
    const char* what;
    bool readOnly;
    std::function<void(Prefs&)> act;
    int calls;
  };
  const std::vector<Case> cases = {
      {"a number", false, [](Prefs& p) { p.SetInt("BS2", 7); }, 1},
      {"the same number again", false, [](Prefs& p) { p.SetInt("BS1", 4); }, 1},
      {"a text", false, [](Prefs& p) { EXPECT_TRUE(p.SetText("Kept2", "y")); }, 1},
      {"deleting a number", false, [](Prefs& p) { p.DeleteKey("BS1"); }, 1},
      {"deleting a text", false, [](Prefs& p) { p.DeleteKey("Kept1"); }, 1},
      {"deleting an absent key", false, [](Prefs& p) { p.DeleteKey("Nothing"); }, 0},
      {"reads", false, [](Prefs& p) { p.GetInt("BS1"); p.HasKey("BS1"); p.GetText("Kept1"); }, 0},
      {"three writes", false, [](Prefs& p) { p.SetInt("A", 1); p.SetInt("B", 2); p.SetText("C", "z"); }, 3},
      {"a number refused by a read-only store", true, [](Prefs& p) { p.SetInt("BS2", 7); }, 0},
      {"a text refused by a read-only store", true, [](Prefs& p) { EXPECT_FALSE(p.SetText("K", "v")); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on a fresh copy, so a key deleted or written by one case cannot change the
    // count of the next.
    std::filesystem::copy_file(path, dir / "case.sqlite3", std::filesystem::copy_options::overwrite_existing);
    Prefs p;
    ASSERT_TRUE(c.readOnly ? p.OpenReadOnly((dir / "case.sqlite3").string()) : p.Open((dir / "case.sqlite3").string()));
    int calls = 0;
    // The observer is set after the store is opened, so anything written by opening is not
    // counted.
    p.SetOnWrite([&calls] { ++calls; });
    log::Capture cap;  // refused writes say so on an error line
    c.act(p);
    EXPECT_EQ(calls, c.calls);
  }
}

// Texts sit beside the numbers under their own keys: a text never reads as a
// number, a store made before texts existed still opens and takes them, and
// a read-only look at such a store finds none.
TEST_F(PrefsTest, TextsSurviveReopeningBesideNumbersAndInOlderStores) {
  const std::string path = (dir / "prefs.sqlite3").string();
  {
    sqlite3* db = nullptr;  // a store as the game wrote it before it kept texts
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                     "INSERT INTO prefs VALUES('BS1', 9)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  {
    // Looks at the old file before a writable open has had the chance to add room for texts. The
    // read must fall back to the given default and leave the file usable for the steps below.
    Prefs ro;
    ASSERT_TRUE(ro.OpenReadOnly(path));
    EXPECT_EQ(ro.GetText("KeptGame1", "none"), "none");
  }
  // The text holds a line break, a quote that would end an SQL string and a zero byte in the
  // middle. It comes back whole only if it is bound as data with its full length; handling it as a
  // C string would lose "tail".
  const std::string line = std::string("zorvat-game 1;\n'); DROP TABLE prefs; --") + '\0' + "tail";
  {
    Prefs p;
    ASSERT_TRUE(p.Open(path));
    EXPECT_TRUE(p.SetText("KeptGame1", line));
    EXPECT_TRUE(p.SetText("KeptGame1", line + "!"));
    p.SetInt("KeptGame1", 4);  // a number of the same name is another value
  }
  Prefs q;
  ASSERT_TRUE(q.Open(path));
  EXPECT_EQ(q.GetText("KeptGame1"), line + "!");
  EXPECT_EQ(q.GetInt("KeptGame1"), 4);
  EXPECT_EQ(q.GetInt("BS1"), 9);
  // One delete takes away both the text and the number kept under this name, as the two checks
  // below show.
  q.DeleteKey("KeptGame1");
  EXPECT_EQ(q.GetText("KeptGame1", "gone"), "gone");
  EXPECT_FALSE(q.HasKey("KeptGame1"));
}

// The key would close the string and drop the table if it were pasted into a statement. That the
// second key can still be written and read shows the table survived. The store is never opened
// here, so values can be set and read without a file.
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
  // False here means that the old values are lost, not that the object is useless: a new store has
  // taken the file's place, and the SetInt below goes into it.
  EXPECT_FALSE(p.Open(path));
  EXPECT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Error);
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt")) << "the old file is kept, not overwritten";
  EXPECT_EQ(p.GetInt("BS1"), 0);
  p.SetInt("BS1", 4);
  // Opened while p is still open, so the value is found only because SetInt had already committed
  // it to the file.
  Prefs again;
  EXPECT_TRUE(again.Open(path)) << "a fresh store replaced the unreadable one";
  EXPECT_EQ(again.GetInt("BS1"), 4);
}

// Another connection holding the store in an exclusive transaction, as a
// second copy of the game or a database tool would.
struct ExclusiveHolder {
  sqlite3* db = nullptr;
  explicit ExclusiveHolder(const std::string& path) {
    sqlite3_open(path.c_str(), &db);
    // The insert needs the prefs table, so a test must have opened and closed a Prefs on this path
    // first. The transaction stays open, and the lock held, until Commit or the destructor; SQLite
    // rolls back an uncommitted one when its connection closes.
    sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT OR REPLACE INTO prefs VALUES('BS1', 9)", nullptr, nullptr, nullptr);
  }
  void Commit() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
  ~ExclusiveHolder() { sqlite3_close(db); }
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so
// callers check separately that it exists where that matters.
std::string Bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PrefsTest, LockedStoreIsWaitedForThenLeftAsItIs) {
  std::string path = (dir / "prefs.sqlite3").string();
  { Prefs p; ASSERT_TRUE(p.Open(path)); p.SetInt("BS2", 5); }
  {
    ExclusiveHolder other(path);
    log::Capture cap;
    Prefs p;
    // Sets a short first wait and a longer second one, so that the test runs through both quickly.
    // Going into the second logs the first line, and giving up logs the error.
    p.SetLockWait(50, 150);
    EXPECT_FALSE(p.Open(path));
    EXPECT_EQ(p.status(), Prefs::Status::Locked);
    EXPECT_TRUE(cap.Contains("locked by another program; waiting")) << "the longer wait is said";
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[1].level, log::Level::Error);
    EXPECT_NE(cap.lines()[1].text.find("nothing will be saved"), std::string::npos);
    EXPECT_EQ(p.GetInt("BS2"), 0) << "defaults for this run";
    p.SetInt("BS2", 1);  // lands in memory only
    // A reader gets no further than a writer while the lock is held. It is opened only after the
    // log lines were counted, since anything it logs would add to them.
    Prefs reader;
    reader.SetLockWait(50, 50);
    EXPECT_FALSE(reader.OpenReadOnly(path));
    EXPECT_EQ(reader.status(), Prefs::Status::Locked);
    // The commit comes while p is still open with its value of 1 for BS2. That the file later
    // reads 5 for BS2 and 9 for BS1 shows that p wrote nothing to it, then or afterwards.
    other.Commit();
  }
  for (const char* aside : {".corrupt", ".corrupt1"})
    EXPECT_FALSE(std::filesystem::exists(path + aside)) << "a locked store is not damaged";
  Prefs after;
  ASSERT_TRUE(after.Open(path));
  EXPECT_EQ(after.GetInt("BS1"), 9) << "the other program's commit landed in the store itself";
  EXPECT_EQ(after.GetInt("BS2"), 5);
}

TEST_F(PrefsTest, LockReleasedDuringTheLongerWaitOpensTheStore) {
  std::string path = (dir / "prefs.sqlite3").string();
  { Prefs p; ASSERT_TRUE(p.Open(path)); }
  ExclusiveHolder other(path);
  // The 300 ms pause is meant to outlast the first wait of 50 and to end well within the second of
  // 5000. Reading 9 afterwards shows that the store was opened after the other side had committed.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Commit();
  });
  Prefs p;
  p.SetLockWait(50, 5000);
  const bool opened = p.Open(path);
  // Join before any check that could leave the test early: destroying a thread that is still
  // joinable ends the whole program, and the thread uses other, which must outlive it.
  release.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(p.status(), Prefs::Status::Ok);
  EXPECT_EQ(p.GetInt("BS1"), 9);
}

// A read-only open never creates, repairs or moves a file.
TEST_F(PrefsTest, ReadOnlyOpenLeavesEveryFileAsItIs) {
  // The result of the open and the status are separate on purpose. A missing file and an empty one
  // both count as a successful open with status Missing, so a reader gets defaults without an
  // error; only a file that is no store makes the open fail.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // nullptr: no file at all
    bool ok;
    Prefs::Status status;
    int bs1;
  };
  const Case cases[] = {
      {"missing", nullptr, true, Prefs::Status::Missing, 0},
      {"store", [](const std::string& p) { Prefs s; s.Open(p); s.SetInt("BS1", 12); }, true, Prefs::Status::Ok, 12},
      {"empty database", [](const std::string& p) { std::ofstream(p, std::ios::binary); }, true,
       Prefs::Status::Missing, 0},
      {"not a database", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(3000, 'z'); },
       false, Prefs::Status::Damaged, 0},
      {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false, Prefs::Status::Damaged, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "prefs.sqlite3").string();
    if (c.make) c.make(path);
    // Only a regular file is read for the comparison. Reading the fifo would block, as nobody has
    // it open for writing.
    const bool regular = std::filesystem::is_regular_file(path);
    const std::string before = regular ? Bytes(path) : "";
    log::Capture cap;
    Prefs p;
    EXPECT_EQ(p.OpenReadOnly(path), c.ok);
    EXPECT_EQ(p.status(), c.status);
    EXPECT_EQ(p.GetInt("BS1"), c.bs1);
    EXPECT_EQ(cap.lines().size(), c.ok ? 0u : 1u);
    int files = 0;
    // The store counts 1 and anything else 100, so one sum checks both the number and the names: a
    // journal or a moved copy beside the store would give 101, not 1.
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.path().filename() == "prefs.sqlite3" ? 1 : 100;
    EXPECT_EQ(files, c.make ? 1 : 0) << "nothing created or moved";
    if (regular) { EXPECT_EQ(Bytes(path), before); }
  }
}

TEST_F(PrefsTest, FifoInPlaceOfTheStoreIsMovedAsideWithoutBlocking) {
  std::string path = (dir / "prefs.sqlite3").string();
  // Opening a fifo for reading normally blocks until someone opens it for writing, and here nobody
  // does. The kind of file therefore has to be settled without such an open, or the test would
  // hang instead of failing.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  log::Capture cap;
  Prefs p;
  EXPECT_FALSE(p.Open(path));
  EXPECT_EQ(p.status(), Prefs::Status::MovedAside);
  EXPECT_EQ(cap.lines().size(), 1u);
  // The fifo itself was renamed, not copied, so it is still a fifo under its new name, and a
  // regular file now stands in its old place.
  EXPECT_TRUE(std::filesystem::is_fifo(path + ".corrupt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST_F(PrefsTest, ValuesThatAreNotInt32ReadAsAbsentWithOneErrorLineEach) {
  std::string path = (dir / "prefs.sqlite3").string();
  { Prefs p; ASSERT_TRUE(p.Open(path)); }
  struct Case {
    const char* key;
    const char* sql;  // the stored value
    bool valid;
    int value;
  };
  // Takes both ends of the 32-bit range and the first value beyond each. 4294967297 is 2^32 + 1,
  // which would read as a believable 1 if it were simply cut to 32 bits. Min is written as a
  // subtraction because 2147483648 on its own does not fit an int.
  const Case cases[] = {
      {"Max", "2147483647", true, 2147483647},   {"Min", "-2147483648", true, -2147483647 - 1},
      {"Above", "2147483648", false, 0},         {"Below", "-2147483649", false, 0},
      {"Wide", "4294967297", false, 0},          {"Text", "'12abc'", false, 0},
      {"Real", "3.5", false, 0},                 {"Blob", "x'01'", false, 0},
  };
  {
    // Written with SQLite directly, because SetInt takes an int and could not produce the bad
    // values.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    for (const Case& c : cases)
      sqlite3_exec(db, (std::string("INSERT INTO prefs VALUES('") + c.key + "', " + c.sql + ")").c_str(),
                   nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  Prefs p;
  ASSERT_TRUE(p.Open(path));
  log::Capture cap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The default is -7, which no case stores, so a refused value cannot be mistaken for a read
    // one. Each key is read twice to show that the second read of a bad value adds no further
    // line.
    EXPECT_EQ(p.GetInt(c.key, -7), c.valid ? c.value : -7);
    EXPECT_EQ(p.GetInt(c.key, -7), c.valid ? c.value : -7);
  }
  size_t bad = 0;
  for (const Case& c : cases) bad += c.valid ? 0 : 1;
  EXPECT_EQ(cap.lines().size(), bad) << "one line per key, not per read";
  for (auto& l : cap.lines()) EXPECT_EQ(l.level, log::Level::Error);
  // Writing a proper number over a bad value makes the key readable again.
  p.SetInt("Text", 3);
  EXPECT_EQ(p.GetInt("Text"), 3);
}

TEST(LogTest, LinesFromOutsideCannotForgeLinesOrFloodTheLog) {
  struct Case {
    std::string in, out;
  };
  // Line break, return and tab get their short escapes and other control characters a hex one. The
  // two bytes c2 85 are a single control character, U+0085, and come out as one escape; U+00A0
  // lies just past that range and is left as it is.
  const Case cases[] = {
      {"plain 卒 text", "plain 卒 text"},
      {"scene\n2026-01-01 00:00:00 [INFO] forged", "scene\\n2026-01-01 00:00:00 [INFO] forged"},
      {"cr\rtab\t", "cr\\rtab\\t"},
      {"\x1b[2Jesc\x7f", "\\x1B[2Jesc\\x7F"},
      {"nel\xc2\x85", "nel\\x85"},
      {"no-break\xc2\xa0space", "no-break\xc2\xa0space"},
  };
  for (const Case& c : cases) EXPECT_EQ(log::Sanitize(c.in), c.out) << c.in;

  // Cut where a character starts, with how much was left out.
  const std::string han = "卒";  // three bytes
  std::string longText;
  // Makes the text three times the limit in bytes, since each round adds a three-byte character.
  // It contains no dots, so the first "..." found below marks the cut.
  for (size_t i = 0; i < log::kMaxLineBytes; ++i) longText += han;
  const std::string cut = log::Sanitize(longText);
  const size_t kept = cut.find("...");
  ASSERT_NE(kept, std::string::npos);
  // The cut finishes the character that reaches the limit rather than dropping it, so slightly
  // more than the limit may be kept: with a limit of 100, these three-byte characters would give
  // 102.
  EXPECT_GE(kept, log::kMaxLineBytes);
  EXPECT_EQ(kept % han.size(), 0u);
  EXPECT_NE(cut.find("(" + std::to_string(longText.size() - kept) + " more bytes)"), std::string::npos);

  // The file gets one line per call, and the capture sees what was written.
  auto path = std::filesystem::temp_directory_path() / ("zorvat-log-" + std::to_string(::getpid()));
  std::filesystem::remove(path);
  log::SetStderr(false);
  log::SetFile(path.string());
  {
    log::Capture cap;
    log::Error("unknown scene \"a\nb\"");
    // A megabyte in one call must still come out as one short line. The size check below allows
    // two full lines plus 200 bytes for what the log puts around the texts.
    log::Info(std::string(1 << 20, 'n'));
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[0].text, "unknown scene \"a\\nb\"");
  }
  log::SetFile("");
  log::SetStderr(true);
  std::string text = Bytes(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_LT(text.size(), 2 * log::kMaxLineBytes + 200);
  std::filesystem::remove(path);
}

TEST(FilesTest, ReadSmallReadsOnlyRegularFilesUpToTheCap) {
  auto dir = std::filesystem::temp_directory_path() / ("zorvat-files-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "small") << "hello";
  std::ofstream(dir / "big") << std::string(101, 'b');
  std::ofstream(dir / "file") << "x";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("loop", dir / "loop");
  std::filesystem::create_symlink("small", dir / "link");
  using S = files::ReadStatus;
  // The cap is 100 bytes, so "big" with 101 is just over it. A link is followed to its target,
  // while a link to itself cannot be resolved and fails. A path that runs through a regular file
  // counts as Missing, like a name that is not there.
  const std::pair<const char*, S> cases[] = {
      {"small", S::Ok},         {"link", S::Ok},      {"none", S::Missing}, {"file/none", S::Missing},
      {"fifo", S::NotRegular},  {"sub", S::NotRegular}, {"big", S::TooLarge}, {"loop", S::Failed},
  };
  for (auto& [name, want] : cases) {
    files::ReadResult r = files::ReadSmall((dir / name).string(), 100);
    EXPECT_EQ(r.status, want) << name;
    EXPECT_EQ(r.text, want == S::Ok ? "hello" : "") << name;
    // Missing is an ordinary answer and carries no error text; every other status but Ok must
    // explain itself.
    EXPECT_EQ(r.error.empty(), want == S::Ok || want == S::Missing) << name << ": " << r.error;
  }
  std::filesystem::remove_all(dir);
}

TEST(FilesTest, MoveAsideNeverReplacesAnEarlierCopyAndUtf8PrefixCutsWholeCharacters) {
  auto dir = std::filesystem::temp_directory_path() / ("zorvat-aside-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string f = (dir / "a.json").string();
  std::string error;
  // Each round writes the file anew and moves it away. The first copy takes the plain suffix and
  // later ones the next free number, so the oldest copy keeps its name and content.
  for (const char* body : {"one", "two", "three"}) {
    std::ofstream(f) << body;
    ASSERT_TRUE(files::MoveAside(f, ".corrupt", error)) << error;
  }
  EXPECT_EQ(Bytes(f + ".corrupt"), "one");
  EXPECT_EQ(Bytes(f + ".corrupt1"), "two");
  EXPECT_EQ(Bytes(f + ".corrupt2"), "three");
  // The third move left nothing at the path, so a fourth has no file to take and must report that.
  EXPECT_FALSE(files::MoveAside(f, ".corrupt", error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);

  // The limit counts bytes but the cut falls after whole characters. Byte 3 is the first of 卒,
  // which is kept to its end, so the result is 5 bytes long; with a limit of 0 no character is
  // begun.
  EXPECT_EQ(files::Utf8Prefix("ab卒马c", 3), "ab卒");
  EXPECT_EQ(files::Utf8Prefix("ab", 3), "ab");
  EXPECT_EQ(files::Utf8Prefix("卒卒", 0), "");
}

TEST_F(EngineTest, ALabelHandsTheRendererABoundedText) {
  app.engine().RegisterScene("S", UiScene::Build);
  app.Load("S");
  std::string huge;
  while (huge.size() < 10'000'000) huge += "马";
  // The text is ten million bytes on one line with a second line after it, so neither the length
  // nor the line break may get the whole of it into the draw list.
  app.Find("Canvas/Panel/Text")->GetComponent<Label>()->text = huge + "\n末";
  DrawList list;
  BuildDrawList(app.engine(), list);
  auto it = std::find_if(list.items.begin(), list.items.end(),
                         [](const DrawItem& d) { return d.kind == DrawItem::Text; });
  ASSERT_NE(it, list.items.end());
  const std::string& drawn = it->text;
  EXPECT_LE(drawn.size(), kMaxLabelBytes + std::string("…").size());
  EXPECT_EQ(drawn.substr(drawn.size() - 3), "…");
  // Without the closing mark, itself three bytes, what is left must divide by three, as the text
  // was built from three-byte characters.
  EXPECT_EQ((drawn.size() - 3) % 3, 0u) << "cut between characters";
  EXPECT_EQ(BoundedLabelText("短\n文"), "短\n文") << "short texts are drawn whole";
}

}  // namespace

TEST_F(EngineTest, PostedCallsRunOnTheMainThreadOnTheNextFrameAndWakeTheLoop) {
  Engine& e = app.engine();
  int wakes = 0;
  e.SetWakeHook([&] { ++wakes; });
  std::vector<std::thread::id> ranOn;
  // The worker touches e only through Post. Joining it before wakes is read makes its increments
  // visible here, so a plain int is enough.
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
  // Three, not four: the outer posted call ran in this Step as well, but it only posted the inner
  // one, which has to wait for the Step below.
  ASSERT_EQ(ranOn.size(), 3u);
  for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  app.Step();
  EXPECT_EQ(ranOn.size(), 4u);
  EXPECT_FALSE(e.Busy());
  // An exception from a posted call must not escape from Step; it becomes a log line that carries
  // its message.
  e.Post([] { throw std::runtime_error("boom"); });
  log::Capture cap;
  app.Step();
  EXPECT_TRUE(cap.Contains("unhandled error in a posted call: boom"));
  // The hook holds a reference to wakes, which ends with this function, while the engine lives on
  // in the fixture. Clearing it keeps a later wake from writing to a dead variable.
  e.SetWakeHook({});
}
