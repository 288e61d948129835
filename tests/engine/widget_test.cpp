/*
 * Checks how widgets react to pointer input and to property changes, without a real window. Each
 * row of a table gets a freshly built scene, runs one action on it, and is judged by two results:
 * how many clicks and toggles the listeners counted, and whether the draw list differs from the
 * one taken before. Because every listener adds to the same counter, an unexpected click on
 * another widget also fails the row. Actions that change a widget only to try it must put it back,
 * or the final picture would differ.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/backend/headless/headless.h"
#include "engine/draw_list.h"
#include "engine/event_system.h"
#include "engine/ui.h"

using namespace eng;
using eng::testing::HeadlessApp;

namespace {

// A button, a checkbox, a tinted picture, a label and a scroll view whose
// content holds a second button below the fold.
void BuildWidgets(GameObject& r) {
  GameObject* canvas = r.CreateChild("Canvas");
  canvas->AddComponent<Canvas>();
  auto node = [](GameObject* parent, const char* name, Rect rect) {
    GameObject* o = parent->CreateChild(name);
    o->AddComponent<RectTransform>()->rect = rect;
    o->AddComponent<UiImage>();
    return o;
  };
  node(canvas, "Button", {40, 40, 120, 80})->AddComponent<Button>();
  GameObject* toggle = node(canvas, "Toggle", {200, 40, 60, 60});
  GameObject* check = node(toggle, "Checkmark", {10, 10, 40, 40});
  // The mark starts hidden, so the tap that turns the toggle on has something new to draw.
  check->SetActive(false);
  auto* t = toggle->AddComponent<Toggle>();
  t->checkmark = check;
  node(canvas, "Picture", {300, 40, 80, 80});
  GameObject* label = canvas->CreateChild("Label");
  label->AddComponent<RectTransform>()->rect = {40, 140, 200, 40};
  label->AddComponent<Label>()->text = "积分";

  GameObject* view = node(canvas, "Scroll", {40, 300, 300, 200});
  // The content is 600 high in a view of 200, which leaves 400 to scroll, more than the 100 the
  // drag below uses.
  GameObject* content = node(view, "Content", {0, 0, 300, 600});
  node(content, "Inner", {20, 150, 120, 40})->AddComponent<Button>();
  view->AddComponent<ScrollView>()->content = content;
}

// Made from the app alone, with the count starting at 0. Widgets are looked up by path on each
// call, so centre() gives the position at that moment, scrolling included.
struct Widgets {
  HeadlessApp& app;
  int clicks = 0;  // button clicks and toggle changes together
  Button* button() { return app.Find("Canvas/Button")->GetComponent<Button>(); }
  Toggle* toggle() { return app.Find("Canvas/Toggle")->GetComponent<Toggle>(); }
  Vec2 centre(const char* path) { return app.Find(path)->GetComponent<RectTransform>()->ScreenRect().Center(); }
};

struct Case {
  const char* name;
  std::function<void(Widgets&)> act;
  int clicks;   // clicks and toggles the act causes
  bool redraw;  // whether the picture afterwards differs from the one before
};

DrawList Picture(HeadlessApp& app) {
  DrawList l;
  BuildDrawList(app.engine(), l);
  return l;
}

// Each row would pass with one of the faults it names planted in the engine.
TEST(WidgetTest, TapsDragsDisabledWidgetsScrolledChildrenAndColourChanges) {
  // Distances are taken from the engine's own constant, so the rows keep testing the limit itself
  // if it changes. A move of exactly this length still counts as a tap.
  constexpr float kSlop = EventSystem::kTapSlop;
  const Case cases[] = {
      {"a tap clicks", [](Widgets& w) { w.app.Tap("Canvas/Button"); }, 1, false},
      {"a press that wanders within the tap tolerance still clicks",
       [&](Widgets& w) {
         const Vec2 c = w.centre("Canvas/Button");
         w.app.PressScreen(c);
         w.app.MoveScreen({c.x + kSlop, c.y});
         w.app.ReleaseScreen({c.x + kSlop, c.y});
       },
       1, false},
      {"a press that wanders past the tap tolerance is no tap, even inside the button",
       [&](Widgets& w) {
         const Vec2 c = w.centre("Canvas/Button");
         w.app.PressScreen(c);
         w.app.MoveScreen({c.x + kSlop + 2, c.y});
         w.app.ReleaseScreen({c.x + kSlop + 2, c.y});
       },
       0, false},
      {"a disabled button does not click",
       [](Widgets& w) {
         w.button()->interactable = false;
         // Taken after disabling, so that a different look for a disabled button is not mistaken
         // for a reaction to the tap.
         const DrawList dimmed = Picture(w.app);
         w.app.Tap("Canvas/Button");
         EXPECT_EQ(Picture(w.app), dimmed) << "a disabled button shows no press";
         // The row expects no redraw, which compares with the picture of the enabled button.
         w.button()->interactable = true;
       },
       0, false},
      {"a tap flips the checkbox and shows its mark", [](Widgets& w) { w.app.Tap("Canvas/Toggle"); }, 1, true},
      {"a disabled checkbox does not flip",
       [](Widgets& w) {
         w.toggle()->interactable = false;
         w.app.Tap("Canvas/Toggle");
         w.toggle()->interactable = true;
       },
       0, false},
      {"a colour-only change of a picture is redrawn",
       [](Widgets& w) { w.app.Find("Canvas/Picture")->GetComponent<UiImage>()->color = {1, 0.5f, 0.5f, 1}; }, 0,
       true},
      {"a colour-only change of a label is redrawn",
       [](Widgets& w) { w.app.Find("Canvas/Label")->GetComponent<Label>()->color = {0.9f, 0.1f, 0.1f, 1}; }, 0,
       true},
      {"a dragged scroll view places, hits and draws its children where they scrolled to",
       [](Widgets& w) {
         // Kept as a value before the drag, since the button's place is about to change.
         const Vec2 before = w.centre("Canvas/Scroll/Content/Inner");
         // Drag the content up 100 pixels from a spot beside the inner button.
         const Vec2 from = {before.x + 120, before.y};
         // The inner button is 120 wide, so 120 from its centre is 60 beyond its edge and still on
         // the content. The press therefore starts a drag without touching the button.
         w.app.PressScreen(from);
         // Four moves of 25 add up to the 100 that scrollY must then show.
         for (int i = 1; i <= 4; ++i) w.app.MoveScreen({from.x, from.y - 25.0f * i});
         w.app.ReleaseScreen({from.x, from.y - 100});
         EXPECT_FLOAT_EQ(w.app.Find("Canvas/Scroll")->GetComponent<ScrollView>()->scrollY, 100);
         const Vec2 after = w.centre("Canvas/Scroll/Content/Inner");
         EXPECT_FLOAT_EQ(after.y, before.y - 100);
         // Tapping where it now stands clicks it; its old place is empty content.
         w.app.TapScreen(after);
         // Both spots are tapped but one click is expected: a hit test that ignored scrolling
         // would click here and not at the new place.
         w.app.TapScreen(before);
       },
       1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new app for each row keeps scroll offsets, toggles and colours from reaching the next one.
    HeadlessApp app{{540, 960}};
    app.engine().RegisterScene("W", BuildWidgets);
    ASSERT_TRUE(app.Load("W"));
    Widgets w{app};
    w.button()->AddListener([&] { w.clicks++; });
    w.toggle()->AddListener([&](bool) { w.clicks++; });
    app.Find("Canvas/Scroll/Content/Inner")->GetComponent<Button>()->AddListener([&] { w.clicks++; });
    // A frame is run before each of the two pictures, so both show a finished step and differ only
    // by what the action did.
    app.Step();
    const DrawList before = Picture(app);
    c.act(w);
    app.Step();
    EXPECT_EQ(w.clicks, c.clicks);
    EXPECT_EQ(!(Picture(app) == before), c.redraw);
  }
}

}  // namespace
