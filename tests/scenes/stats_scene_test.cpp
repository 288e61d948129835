// 战绩 over a kept list: the numbers per mode, the chart, the empty state
// and the way back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/palette.h"
#include "contract/pref_keys.h"
#include "contract/scene_names.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "game/records/game_log.h"
#include "scenes/scenes.h"
#include "support/game_app.h"
#include "support/kept_games.h"
#include "support/widget_text.h"

namespace zorvat::testing {
namespace {

using records::Ending;
using records::Record;
constexpr solver::Mode N = solver::Mode::kNormal, E = solver::Mode::kEndless;

// The defaults make a finished game: for kNormal the expected cells below count result 1 as a win,
// while for kEndless the result is a score.
Record R(solver::Mode mode, int result, Ending e = Ending::kNoMove) { return KeptGame(mode, result, e); }

const char* const kCells[] = {"Played", "Won", "Best", "Average", "CurrentRun", "LongestRun"};

// Drives the scene through stored preferences and taps, then reads back the widgets by path, so
// the tests depend on widget names and not on the scene's own types.
class StatsScreen : public ::testing::Test {
 protected:
  StatsScreen() {
    app.engine().RegisterScene(scene::kStats, scenes::BuildStatsScene);
    // The main page is an empty scene: it only has to exist so that going back has somewhere to
    // land.
    app.engine().RegisterScene(scene::kMainPage, [](eng::GameObject&) {});
  }
  // The list has to be stored before the load, because the preference store is the only way these
  // tests hand games to the scene. The order matters too: the first record is the newest game.
  void Open(const std::vector<Record>& newestFirst) {
    ASSERT_TRUE(app.prefs().SetText(prefkey::kGameRecords, records::EncodeRecords(newestFirst)));
    ASSERT_TRUE(app.Load(scene::kStats));
  }
  void Tab(int mode) {
    ASSERT_TRUE(app.Tap("Canvas/ModeTabs/BTN_Mode" + std::to_string(mode)));
    app.Step();
  }
  // The six cells as "name value".
  std::vector<std::string> Cells() {
    std::vector<std::string> out;
    for (const char* c : kCells) {
      const std::string path = std::string("Canvas/NumbersPanel/") + c;
      out.push_back(app.Text(path + "/Name") + " " + app.Text(path + "/Value"));
    }
    return out;
  }
  // Both halves are needed, since a chart drawn together with the empty text would be as wrong as
  // neither of them.
  bool Charted() { return app.Visible("Canvas/ChartPanel/Chart") && !app.Visible("Canvas/ChartPanel/EmptyText"); }
  // The grid lines' labels shown, from the foot up, each above the last.
  std::vector<std::string> Ticks() {
    std::vector<std::string> out;
    // Starts far below any real label, so the first one shown passes the comparison. After that y
    // has to shrink, as screen y grows downwards.
    float lastY = 1e9f;
    for (int i = 0; i < 5; ++i) {
      const std::string path = "Canvas/ChartPanel/Chart/Tick" + std::to_string(i);
      // Hidden labels are skipped, so the result holds just the ticks in use: four for an axis of
      // 0 to 6, three for 0 to 1亿.
      if (!app.Visible(path)) continue;
      const float y = app.Find(path)->GetComponent<eng::RectTransform>()->rect.y;
      EXPECT_LT(y, lastY) << path;
      lastY = y;
      out.push_back(app.Text(path));
    }
    return out;
  }
  void ExpectTextsFit() {
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print what
    // spilled.
    EXPECT_EQ(Spilling(app.Find("Canvas"), app.engine().textMetrics()), std::vector<std::string>{});
  }
  // Joins the captions of all tabs drawn in the selected colour. Two lit tabs give a joined string
  // and none gives an empty one, so comparing with one caption also proves that exactly one is
  // lit.
  std::string Selected() {
    std::string on;
    for (int m = 1; m <= 3; ++m) {
      auto* caption = app.Find("Canvas/ModeTabs/BTN_Mode" + std::to_string(m) + "/Text")->GetComponent<eng::Label>();
      if (caption->color == palette::kIvory) on += app.Text("Canvas/ModeTabs/BTN_Mode" + std::to_string(m) + "/Text");
    }
    return on;
  }
  GameHeadless app;
};

TEST_F(StatsScreen, ShowsEachModesNumbersAndChart) {
  // Newest first; the normal mode's, oldest first: 6, won, 4, won, won.
  Open({R(E, 350, Ending::kGivenUp), R(N, 1), R(N, 1), R(E, 1200), R(N, 4), R(N, 1), R(N, 6)});
  // It opens on the mode of the newest game.
  EXPECT_EQ(Selected(), "无尽模式");
  // Mode 1 averages (6 + 1 + 4 + 1 + 1) / 5 = 2.6, and its last two games are wins, so the current
  // and the longest run are both 2. Mode 3 averages (350 + 1200) / 2 = 775 and shows dashes for
  // wins and runs, which its games do not have.
  const struct {
    int tab;
    std::vector<std::string> cells;
    std::string chartTitle;
    std::vector<std::string> ticks;
  } cases[] = {
      {1,
       {"对局 5", "胜局 3", "最少剩子 1", "平均剩子 2.6", "当前连胜 2", "最长连胜 2"},
       "最近 5 局 · 剩余棋子",
       {"0", "2", "4", "6"}},
      {3,
       {"对局 2", "胜局 —", "最高分 1200", "平均分 775", "当前连胜 —", "最长连胜 —"},
       "最近 2 局 · 积分",
       {"0", "500", "1000", "1500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    Tab(c.tab);
    EXPECT_EQ(Cells(), c.cells);
    ASSERT_TRUE(Charted());
    EXPECT_EQ(app.Text("Canvas/ChartPanel/Chart/ChartTitle"), c.chartTitle);
    EXPECT_EQ(Ticks(), c.ticks);
    const eng::ImagePtr& bars = app.Find("Canvas/ChartPanel/Chart/Bars")->GetComponent<eng::UiImage>()->image;
    ASSERT_TRUE(bars);
    EXPECT_GT(bars->width, 300);
    ExpectTextsFit();
  }
  // A mode with no game: zeros, dashes and a friendly line instead of a chart.
  Tab(2);
  EXPECT_EQ(Selected(), "象棋模式");
  // Counts and runs are a true 0 without games, but a best or an average has no value, hence the
  // dash.
  EXPECT_EQ(Cells(), (std::vector<std::string>{"对局 0", "胜局 0", "最少剩子 —", "平均剩子 —", "当前连胜 0",
                                                "最长连胜 0"}));
  EXPECT_FALSE(Charted());
  EXPECT_NE(app.Text("Canvas/ChartPanel/EmptyText").find("象棋模式"), std::string::npos);
  // And back to a mode with games: the chart returns.
  Tab(1);
  EXPECT_TRUE(Charted());
}

TEST_F(StatsScreen, HighScoresFitTheirCellsAndTheAxis) {
  std::vector<Record> list;
  // The sum is 200044999, a quarter of it is 50011249.75, and the cell shows it rounded to
  // 50011250. The zero score still counts as a game.
  for (int s : {99999999, 100000000, 0, 45000}) list.push_back(R(E, s, Ending::kGivenUp));
  Open(list);
  EXPECT_EQ(Cells(), (std::vector<std::string>{"对局 4", "胜局 —", "最高分 100000000", "平均分 50011250",
                                                "当前连胜 —", "最长连胜 —"}));
  // Large ticks are shortened with 万 (ten thousand) and 亿 (a hundred million): 5000万 is 50000000,
  // half of the top tick.
  EXPECT_EQ(Ticks(), (std::vector<std::string>{"0", "5000万", "1亿"}));
  ExpectTextsFit();
}

TEST_F(StatsScreen, OneGameAndThirtyOfHundred) {
  Open({R(N, 9)});
  EXPECT_EQ(Cells()[0], "对局 1");
  EXPECT_EQ(app.Text("Canvas/ChartPanel/Chart/ChartTitle"), "最近 1 局 · 剩余棋子");
  // Over one bar, "older" means nothing.
  EXPECT_FALSE(app.Visible("Canvas/ChartPanel/Chart/Earliest"));
  EXPECT_TRUE(app.Visible("Canvas/ChartPanel/Chart/Newest"));

  std::vector<Record> hundred;
  // The older seventy games hold 20, so if any of them reached the chart the axis would have to
  // rise well above 6.
  for (int i = 0; i < 100; ++i) hundred.push_back(R(N, i < 30 ? 2 : 20));  // the newest 30 all 2
  Open(hundred);
  EXPECT_EQ(Cells()[0], "对局 100");
  EXPECT_EQ(app.Text("Canvas/ChartPanel/Chart/ChartTitle"), "最近 30 局 · 剩余棋子");
  // The axis is the charted games' own, not the older ones'.
  EXPECT_EQ(Ticks(), (std::vector<std::string>{"0", "2", "4", "6"}));
  EXPECT_TRUE(app.Visible("Canvas/ChartPanel/Chart/Earliest"));
}

TEST_F(StatsScreen, ADamagedListIsOneErrorLineAndEmptyScreensAndStaysStored) {
  const std::string damaged = "zorvat-records 1\nmode=1;seed=1;date=0;end=won;result=1;moves=??";
  ASSERT_TRUE(app.prefs().SetText(prefkey::kGameRecords, damaged));
  // Capturing starts after the store is written and before the load, so the count covers what the
  // scene logs while it reads the list.
  eng::log::Capture log;
  ASSERT_TRUE(app.Load(scene::kStats));
  int errors = 0;
  for (const auto& l : log.lines()) errors += l.level == eng::log::Level::Error;
  EXPECT_EQ(errors, 1);
  // The tabs have to keep working after the failed read, and switching between them must not bring
  // up a chart from a half-read list.
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    Tab(m);
    EXPECT_FALSE(Charted());
    EXPECT_EQ(Cells()[0], "对局 0");
  }
  // The text must survive byte for byte: showing an empty screen must not save an empty list over
  // it.
  EXPECT_EQ(app.prefs().GetText(prefkey::kGameRecords), damaged);
}

TEST_F(StatsScreen, BackButtonAndBackKeyReturnToTheMenu) {
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "key" : "button");
    // Each round opens the scene afresh, because the round before has left it.
    Open({R(N, 3)});
    if (key)
      app.engine().PressBack();
    else
      ASSERT_TRUE(app.Tap("Canvas/BackButton"));
    // The scene change is looked for after a step, not straight after the press or tap.
    app.Step();
    EXPECT_EQ(app.engine().currentScene(), scene::kMainPage);
  }
}

}  // namespace
}  // namespace zorvat::testing
