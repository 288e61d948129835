/*
 * Builds single widgets with the ui kit in a throwaway scene and checks them through the running
 * headless app. Each test passes a build function to Show, which runs it under a fresh canvas
 * while the scene loads; the test then finds the widgets by path, taps them and reads their
 * components. Pictures and text heights are also checked for when they are made: a panel's picture
 * on its first draw, a hidden text view's height once it is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/headless.h"
#include "engine/draw_list.h"
#include "support/game_app.h"
#include "engine/ui.h"
#include "scenes/ui_kit.h"

using namespace zorvat;
using eng::testing::HeadlessApp;

namespace {

// Far taller than any view once wrapped.
const std::string kLong = [] {
  // 400 repeats of two characters make 800 characters without a space or line break, so the
  // wrapping has to break inside the run.
  std::string s;
  for (int i = 0; i < 400; ++i) s += "主公";
  return s;
}();

class UiKitTest : public ::testing::Test {
 protected:
  // Builds `build` into a canvas of a fresh scene and loads it.
  void Show(std::function<void(eng::GameObject* canvas)> build) {
    // The build function is copied into the registered scene, but what it captures by reference
    // still belongs to the test, so those locals must be alive when the scene is built. The canvas
    // is named Canvas, which is where the paths below begin.
    app.engine().RegisterScene("Kit", [build](eng::GameObject& root) { build(ui::MakeCanvas(&root)); });
    ASSERT_TRUE(app.Load("Kit"));
  }
  zorvat::testing::GameHeadless app;
};

}  // namespace

TEST_F(UiKitTest, ButtonsCarryTheirArtAndCaptionAndClick) {
  struct Case {
    std::string name;
    art::ButtonStyle style;
    eng::Color caption;
  };
  const std::vector<Case> cases = {
      {"Primary", art::ButtonStyle::Primary, ui::palette::kIvory},
      {"Secondary", art::ButtonStyle::Secondary, ui::palette::kInk},
      {"Danger", art::ButtonStyle::Danger, ui::palette::kIvory},
      {"Link", art::ButtonStyle::Link, ui::palette::kRed},
  };
  std::vector<int> clicks(cases.size(), 0);
  Show([&](eng::GameObject* canvas) {
    for (size_t i = 0; i < cases.size(); ++i) {
      // The tops are 100 apart and the buttons 71 high, so they lie at 20, 120, 220 and 320
      // without overlapping and a tap can hit only one.
      eng::Button* b = ui::MakeButton(canvas, cases[i].name, {20, 20 + 100.0f * i, 221, 71}, "开始游戏",
                                      cases[i].style);
      // The index is captured by value because the listener runs long after the loop has moved on;
      // the counters are captured by reference so that the test sees them change.
      b->AddListener([&clicks, i] { ++clicks[i]; });
    }
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = "Canvas/" + cases[i].name;
    SCOPED_TRACE(path);
    auto* img = app.Find(path)->GetComponent<eng::UiImage>();
    ASSERT_NE(img, nullptr);
    // Only the styles other than Link are held to a picture of exactly the button's size.
    if (cases[i].style != art::ButtonStyle::Link) {
      ASSERT_TRUE(img->image);
      EXPECT_EQ(img->image->width, 221);
      EXPECT_EQ(img->image->height, 71);
    }
    EXPECT_EQ(app.Text(path + "/Text"), "开始游戏");
    EXPECT_EQ(app.Find(path + "/Text")->GetComponent<eng::Label>()->color, cases[i].caption);
    ASSERT_TRUE(app.Tap(path));
    // A button that also answered an earlier tap would stand at 2 here, not 1.
    EXPECT_EQ(clicks[i], 1);
  }
}

TEST_F(UiKitTest, ToggleShowsItsCheckmarkExactlyWhenOn) {
  std::vector<bool> heard;
  // Filled in by the build function, so it may be used only after Show has loaded the scene.
  eng::Toggle* toggle = nullptr;
  Show([&](eng::GameObject* canvas) {
    toggle = ui::MakeToggle(canvas, "Music", {40, 200, 300, 48}, "背景音乐");
    toggle->AddListener([&heard](bool on) { heard.push_back(on); });
  });
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(app.Visible("Canvas/Music/Checkmark"));
  auto* mark = app.Find("Canvas/Music/Checkmark")->GetComponent<eng::UiImage>();
  // The mark's own width is passed back in, so this checks which picture it is without fixing its
  // size. It holds the ticked picture even while hidden; turning on only has to show it.
  EXPECT_EQ(mark->image, art::Checkbox(int(mark->image->width), true));

  ASSERT_TRUE(app.Tap("Canvas/Music"));
  EXPECT_TRUE(toggle->isOn);
  EXPECT_TRUE(app.Visible("Canvas/Music/Checkmark"));
  // The caption to the right is part of the tap target too.
  app.TapScreen({40 + 250, 200 + 24});
  // The tap at x 290, y 224 is inside the toggle, which spans x 40 to 340 and y 200 to 248, but
  // far to the right of the box.
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(app.Visible("Canvas/Music/Checkmark"));
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));

  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(app.Visible("Canvas/Music/Checkmark"));
  // Still the two entries from the taps: the silent setter updates the checkmark but does not call
  // the listeners.
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(UiKitTest, TextViewScrollsLongTextAndHasACloseButton) {
  int closed = 0;
  Show([&](eng::GameObject* canvas) {
    // All three views share one rectangle, and a later one lies over an earlier one. The order
    // therefore decides which view gets a tap.
    ui::MakeTextView(canvas, "Agreement", {30, 100, 480, 700}, "用户协议", kLong);
    ui::MakeTextView(canvas, "Short", {30, 100, 480, 700}, "隐私政策", "短文");
    ui::MakeTextView(canvas, "Closed", {30, 100, 480, 700}, "用户协议", kLong)->SetActive(false);
    eng::Engine::Get()
        .Find("Canvas/Agreement/BTN_Close")
        ->GetComponent<eng::Button>()
        ->AddListener([&closed] { ++closed; });
  });
  EXPECT_EQ(app.Text("Canvas/Agreement/Title"), "用户协议");
  auto* scroll = app.Find("Canvas/Agreement/Scroll")->GetComponent<eng::ScrollView>();
  ASSERT_NE(scroll, nullptr);
  eng::GameObject* content = app.Find("Canvas/Agreement/Scroll/Content");
  ASSERT_EQ(scroll->content.get(), content);
  auto* body = content->GetComponentInChildren<eng::Label>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->text, kLong);
  EXPECT_TRUE(body->wrap);
  // The content is as tall as the wrapped text, so all of it can be reached.
  float viewW = app.Find("Canvas/Agreement/Scroll")->GetComponent<eng::RectTransform>()->rect.w;
  // Measured with the label's own size and weight and the width of the scroll area, so the check
  // follows the style if it changes.
  float wrapped = app.engine().textMetrics().WrappedHeight(kLong, body->fontSize, viewW, body->bold);
  EXPECT_GE(content->GetComponent<eng::RectTransform>()->rect.h, wrapped);
  EXPECT_GT(scroll->MaxScroll(), 0);
  // A closed view measures its text when it first opens, before it is drawn.
  auto* later = app.Find("Canvas/Closed/Scroll")->GetComponent<eng::ScrollView>();
  // Zero here means not yet measured, not that the text fits; the same text scrolls once the view
  // is open.
  EXPECT_EQ(later->MaxScroll(), 0);
  later->gameObject()->parent()->SetActive(true);
  app.Step();
  // Same rectangle and same text, so the late measurement has to agree with that of the view that
  // was open from the start.
  EXPECT_FLOAT_EQ(later->MaxScroll(), scroll->MaxScroll());
  // Hidden again because it would otherwise cover the close button tapped at the end.
  later->gameObject()->parent()->SetActive(false);
  // A scroll far past the end must stop at the limit.
  scroll->ScrollBy(1e6f);
  EXPECT_FLOAT_EQ(scroll->scrollY, scroll->MaxScroll());
  // Short text does not scroll at all.
  EXPECT_EQ(app.Find("Canvas/Short/Scroll")->GetComponent<eng::ScrollView>()->MaxScroll(), 0);

  EXPECT_EQ(app.Text("Canvas/Agreement/BTN_Close/Text"), "关闭");
  app.Find("Canvas/Short")->SetActive(false);  // it lies over the first view
  ASSERT_TRUE(app.Tap("Canvas/Agreement/BTN_Close"));
  EXPECT_EQ(closed, 1);
}

TEST_F(UiKitTest, PanelsAndImagesFillTheirRectangles) {
  Show([&](eng::GameObject* canvas) {
    ui::MakePanel(canvas, "Score", {10, 75, 520, 50}, art::PanelStyle::Dark);
    ui::MakePanel(canvas, "Closed", {10, 200, 330, 210}, art::PanelStyle::Lacquer)->SetActive(false);
    ui::MakeImage(canvas, "Badge", {0, 0, 96, 96}, art::AchievementBadge(3, 96), {1, 1, 1, 0.5f});
    ui::MakeLabel(canvas, "Line", {0, 0, 400, 60}, "主公请落子", 30, ui::palette::kRed, eng::Label::Align::Left);
  });
  // A panel's picture is made on the first frame that draws it.
  auto* panel = app.Find("Canvas/Score")->GetComponent<eng::UiImage>();
  auto* closed = app.Find("Canvas/Closed")->GetComponent<eng::UiImage>();
  EXPECT_EQ(panel->image, nullptr);
  // Building the list is what makes the pictures, so the checks for null have to come before it.
  eng::DrawList list;
  eng::BuildDrawList(app.engine(), list);
  EXPECT_EQ(panel->image, art::Panel(520, 50, art::PanelStyle::Dark));
  EXPECT_EQ(closed->image, nullptr) << "a closed panel draws nothing, so nothing is made";
  closed->gameObject()->SetActive(true);
  eng::BuildDrawList(app.engine(), list);
  EXPECT_EQ(closed->image, art::Panel(330, 210, art::PanelStyle::Lacquer));
  bool drawn = false;
  // The width is compared as well, so the item must be the panel at its full 330 and not merely
  // some use of the same picture.
  for (const eng::DrawItem& d : list.items) drawn |= d.image == closed->image && d.dest.w == 330;
  EXPECT_TRUE(drawn) << "drawn in the frame that made it";
  EXPECT_EQ(app.Find("Canvas/Score")->GetComponent<eng::RectTransform>()->rect, (eng::Rect{10, 75, 520, 50}));
  EXPECT_FLOAT_EQ(app.Find("Canvas/Badge")->GetComponent<eng::UiImage>()->color.a, 0.5f);
  auto* line = app.Find("Canvas/Line")->GetComponent<eng::Label>();
  EXPECT_EQ(line->text, "主公请落子");
  EXPECT_FLOAT_EQ(line->fontSize, 30);
  EXPECT_EQ(line->align, eng::Label::Align::Left);
}
