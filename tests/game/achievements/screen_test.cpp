/*
 * Tests the achievement screen as the player sees it: which entries look earned, what a tap
 * explains, how the explanation wraps and how the screen is left. The fixture registers the scene
 * in its constructor, so a test can first write prefs or play a winning game and then call Open.
 * ShownEarned and ExplainLine read the result from the built scene, not from the prefs, which ties
 * the stored keys to the display.
 */
#include "game/achievements/achievement_map.h"
#include "game_fixture.h"
#include "contract/scene_names.h"

namespace zorvat::testing {
namespace {

// Every entry path starts here, so moving the map under another parent breaks the lookups of all
// twelve entries at once.
const char* const kMap = "Canvas/AchievementMap";

std::string EntryPath(int n) { return std::string(kMap) + "/Achievement" + std::to_string(n) + "Button"; }

class AchievementScreen : public GameFixture {
 protected:
  AchievementScreen() {
    app.engine().RegisterScene(zorvat::scene::kAchievement, [](eng::GameObject& r) { scenes::BuildAchievementScene(r); });
  }
  void Open() { ASSERT_TRUE(app.Load("AchievementScene")); }

  // Earned entries as the screen shows them: full colour and the mark.
  std::vector<int> ShownEarned() {
    std::vector<int> out;
    for (int n = 1; n <= 12; ++n) {
      eng::GameObject* entry = app.Find(EntryPath(n));
      EXPECT_NE(entry, nullptr) << n;
      if (!entry) continue;
      auto* image = entry->GetComponent<eng::UiImage>();
      EXPECT_NE(image, nullptr) << n;
      const bool marked = app.Visible(EntryPath(n) + "/GetImage");
      const bool full = image && image->color.a == 1.0f;
      // Two signs mean earned, the visible mark and full alpha, and they must agree. An entry with
      // just one of them fails here and is also left out of the returned list.
      EXPECT_EQ(marked, full) << "entry " << n << " half earned";
      if (image && !full) {
        EXPECT_EQ(image->color.a, 0.5f) << n;
        EXPECT_EQ(image->color.r, 1.0f) << n;  // only the alpha is dimmed
      }
      if (marked && full) out.push_back(n);
    }
    return out;
  }
  std::string ExplainLine() {
    auto* map = app.Find(kMap)->GetComponent<AchievementMap>();
    return map && map->tucaoText ? map->tucaoText->text : std::string();
  }
};

TEST_F(AchievementScreen, EntriesAreTheMapsOnlyChildrenInKeyOrder) {
  Open();
  eng::GameObject* map = app.Find(kMap);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->GetComponent<AchievementMap>(), nullptr);
  ASSERT_EQ(map->children().size(), 12u);
  // Child n - 1 must be entry n: the first child is Achievement1Button and the last is
  // Achievement12Button. An extra child under the map fails the count above.
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(map->children()[n - 1]->name, "Achievement" + std::to_string(n) + "Button");
}

TEST_F(AchievementScreen, FreshInstallDimsEverything) {
  Open();
  EXPECT_TRUE(ShownEarned().empty());
}

// The values 2 and -1 are there to catch a looser test such as "not zero" or "above zero"; with 7
// set to 1, only entry 7 may light up.
TEST_F(AchievementScreen, OnlyAStoredOneCountsAsEarned) {
  app.prefs().SetInt("Achievement7Button", 1);
  app.prefs().SetInt("Achievement8Button", 2);
  app.prefs().SetInt("Achievement9Button", -1);
  Open();
  EXPECT_EQ(ShownEarned(), std::vector<int>{7});
}

// Earned through play, then seen on the screen.
TEST_F(AchievementScreen, ChessWinWithChariotShowsTwoAndThree) {
  Load(2);
  Lay({{rules::kJu, {3, 1}}, {rules::kZu, {3, 2}}});
  Drag({3, 1}, {3, 3});
  ASSERT_EQ(Earned(), (std::vector<int>{2, 3}));
  Open();
  EXPECT_EQ(ShownEarned(), (std::vector<int>{2, 3}));
}

TEST_F(AchievementScreen, TapsReplaceTheExplanation) {
  Open();
  struct Tap {
    int entry;
    const char* text;
  };
  // The taps jump between entries on one open screen, so each text has to replace the one before
  // it.
  for (const Tap t : {Tap{3, "象棋模式中，将棋盘上的棋子杀到只剩一颗，且最后剩下的是车"},
                      Tap{8, "无尽模式中，一局的积分达到1000"}, Tap{1, "普通模式中，将棋盘上的棋子杀到只剩一颗"},
                      Tap{12, "无尽模式中，用等级达到5级的炮杀敌"}}) {
    ASSERT_TRUE(app.Tap(EntryPath(t.entry))) << t.entry;
    EXPECT_EQ(ExplainLine(), t.text);
  }
}

// An unearned entry still explains itself.
TEST_F(AchievementScreen, DimmedEntryStillTaps) {
  app.prefs().SetInt("Achievement5Button", 1);
  Open();
  ASSERT_TRUE(app.Tap(EntryPath(6)));
  EXPECT_EQ(ExplainLine(), "无尽模式中，一局的积分达到100");
}

// Not yet won must read at a glance: a grey medal and a muted caption, not
// only a fainter coloured one.
TEST_F(AchievementScreen, UnearnedMedalsAreGreyAndEarnedOnesKeepTheirColour) {
  app.prefs().SetInt("Achievement3Button", 1);
  app.prefs().SetInt("Achievement9Button", 1);
  Open();
  // A pixel's share is its largest channel minus its smallest: grey (0.5, 0.5, 0.5) gives 0 and
  // pure red gives 1. Pixels under half alpha are skipped, and an image with no others counts as
  // 0.
  auto saturation = [](const eng::Image& img) {  // mean over the opaque pixels
    double sum = 0;
    int n = 0;
    for (uint32_t p : img.pixels) {
      const eng::Color c = eng::Image::Unpack(p);
      if (c.a < 0.5f) continue;
      sum += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
      ++n;
    }
    return n ? sum / n : 0.0;
  };
  eng::Color earnedCaption{};
  for (int n : {3, 9}) {
    auto* entry = app.Find(EntryPath(n));
    ASSERT_NE(entry, nullptr);
    EXPECT_GT(saturation(*entry->GetComponent<eng::UiImage>()->image), 0.2) << n;
    earnedCaption = entry->Find("Name")->GetComponent<eng::Label>()->color;
  }
  for (int n : {1, 2, 5, 7, 12}) {
    auto* entry = app.Find(EntryPath(n));
    ASSERT_NE(entry, nullptr);
    const eng::Image& img = *entry->GetComponent<eng::UiImage>()->image;
    EXPECT_LT(saturation(img), 0.05) << n;
    const eng::Color caption = entry->Find("Name")->GetComponent<eng::Label>()->color;
    // Brightness is compared as the sum of the three channels, against the caption of entry 9, the
    // last one read in the loop above.
    EXPECT_LT(caption.r + caption.g + caption.b, 0.8f * (earnedCaption.r + earnedCaption.g + earnedCaption.b)) << n;
  }
}

// A wrapped explanation is broken into even lines: its last line carries at
// least half a line, never one character alone.
TEST_F(AchievementScreen, ExplanationsWrapIntoEvenLines) {
  Open();
  eng::GameObject* text = app.Find("Canvas/ExplainPanel/ExplainText");
  ASSERT_NE(text, nullptr);
  auto* label = text->GetComponent<eng::Label>();
  auto* rt = text->GetComponent<eng::RectTransform>();
  // The widest the text may take: the explanation panel less its margins.
  const eng::Rect panel = app.Find("Canvas/ExplainPanel")->GetComponent<eng::RectTransform>()->rect;
  const eng::Rect full{20, 0, panel.w - 40, 0};
  const eng::TextMetrics& m = app.engine().textMetrics();
  for (int n = 1; n <= 12; ++n) {
    ASSERT_TRUE(app.Tap(EntryPath(n))) << n;
    app.Step();
    const std::string& s = label->text;
    const float w = rt->rect.w;
    // One character takes one line, so its height is the line height, and a text's wrapped height
    // divided by it gives the number of lines.
    const float lineH = m.WrappedHeight("棋", label->fontSize, full.w, label->bold);
    const float lines = std::round(m.WrappedHeight(s, label->fontSize, w, label->bold) / lineH);
    EXPECT_EQ(m.WrappedHeight(s, label->fontSize, w, label->bold), m.WrappedHeight(s, label->fontSize, full.w, label->bold))
        << n << ": no more lines than the full width takes";
    EXPECT_LE(w, full.w) << n;
    EXPECT_FLOAT_EQ(rt->rect.x + w / 2, full.x + full.w / 2) << n << ": still centred";
    if (lines > 1) {
      // With k lines, the first k - 1 hold at most w each, so this bound leaves at least half of w
      // for the last. A text 900 wide on two lines may have w up to 600, which leaves 300.
      EXPECT_LE(w, m.LineWidth(s, label->fontSize, label->bold) / (lines - 0.5f)) << n << ": " << s;
    }
  }
}

TEST_F(AchievementScreen, BackButtonAndBackKeyLoadTheMainPage) {
  Open();
  ASSERT_TRUE(app.Tap("Canvas/BackButton"));
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");

  // The button has already left the screen, so it is opened again to try the back key on its own.
  Open();
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
}

TEST_F(AchievementScreen, MusicPlaysOnTheScreen) {
  Open();
  const auto played = app.audio().played();
  EXPECT_NE(std::find(played.begin(), played.end(), sounds::BgMusic()->name), played.end());
}

}  // namespace
}  // namespace zorvat::testing
