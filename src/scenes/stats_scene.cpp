// 战绩: per mode, the numbers of the kept games and a chart of the newest.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/art.h"
#include "contract/child_paths.h"
#include "contract/scene_names.h"
#include "contract/screen.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "game/board/modes.h"
#include "game/records/game_log.h"
#include "game/records/stats.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "settings/sound_manager.h"

namespace zorvat::scenes {
namespace {

using art::ButtonStyle;
using eng::Label;
namespace pal = ui::palette;

constexpr const char* kDash = "—";

// Whole numbers up to a hundred million; an average with one decimal at most.
std::string Whole(long long v) { return std::to_string(v); }
// Rounds first and then drops a bare zero: 2.46 gives "2.5", while 3.04 becomes "3.0" and then
// "3".
std::string OneDecimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}
// A grid line's value in the little room beside the chart: 2.5万, 5000万, 1亿.
std::string Compact(long long v) {
  // Works in whole tenths of the unit, rounded by adding half a unit: 24960 gives (249600 + 5000)
  // / 10000 = 25, so "2.5万". A zero tenth is left out, so 20000 gives "2万".
  auto in = [](long long v, long long unit, const char* name) {
    const long long tenths = (v * 10 + unit / 2) / unit;
    std::string s = std::to_string(tenths / 10);
    if (tenths % 10) s += "." + std::to_string(tenths % 10);
    return s + name;
  };
  if (v < 10000) return std::to_string(v);
  if (v < 100000000) return in(v, 10000, "万");
  return in(v, 100000000, "亿");
}

// The largest size up to `size` at which `text` takes one line of `width`.
float SizeToFit(const std::string& text, float size, float width, bool bold) {
  // Steps down by 1 and stops at 12 even if the text is still too wide. `bold` must match the
  // label's own setting, or the measured width is not the drawn one.
  const eng::TextMetrics& m = eng::Engine::Get().textMetrics();
  while (size > 12 && m.LineWidth(text, size, bold) > width) size -= 1;
  return size;
}

// Canvas rectangles.
constexpr eng::Rect kTabs{20, 92, 500, 60};
// Three tabs fill kTabs exactly: 3 * 160 + 2 * 10 = 500. A fourth would start at 510, outside it.
constexpr float kTabW = 160, kTabGap = 10;
constexpr eng::Rect kNumbers{20, 168, 500, 240};
// Three columns end at 10 + 3 * 160 = 490 of 500, and two rows at 12 + 2 * 108 = 228 of 240.
constexpr float kCellW = 160, kCellH = 108, kCellX = 10, kCellY = 12;
constexpr eng::Rect kChartPanel{20, 424, 500, 484};
// Inside the chart panel.
constexpr eng::Rect kChart{86, 102, 394, 330};
// Tick labels are right-aligned in a column from x 86 - 72 - 6 = 8 to 80, which leaves 6 before
// the chart.
constexpr float kTickW = 72, kTickH = 28, kTickSize = 18;
constexpr int kMaxTicks = 5;  // ChartScale: at most four steps above 0
constexpr float kValueSize = 40, kNameSize = 22;

struct Cell {
  Label* name = nullptr;
  Label* value = nullptr;
};

// One mode's button together with the parts that Show restyles when the choice changes.
struct Tab {
  const ModeRow* row = nullptr;
  eng::GameObject* object = nullptr;
  eng::UiImage* image = nullptr;
  Label* caption = nullptr;
};

// Holds the list read when the screen opened and fills the widgets for the
// chosen mode.
class StatsBoard : public eng::Component {
 public:
  // Must be filled before the first Show. It is not read again afterwards, which is what lets the
  // drawn charts be kept.
  std::vector<records::Record> list;
  std::vector<Tab> tabs;
  std::array<Cell, 6> cells{};
  eng::GameObject* chartGroup = nullptr;
  eng::UiImage* chart = nullptr;
  Label* chartTitle = nullptr;
  Label* chartNote = nullptr;
  std::array<Label*, kMaxTicks> ticks{};
  Label* early = nullptr;
  Label* late = nullptr;
  Label* emptyText = nullptr;

  // Needs every widget pointer set. It restyles the tabs and fills the six cells in all cases,
  // then shows either the empty text or the chart.
  void Show(const ModeRow& row) {
    for (Tab& t : tabs) {
      // Compared by address, so `row` must be the very object a tab points to; an equal copy would
      // leave no tab highlighted.
      const bool on = t.row == &row;
      t.image->image = art::ButtonImage(int(kTabW), int(kTabs.h), on ? ButtonStyle::Primary : ButtonStyle::Secondary);
      t.caption->color = on ? pal::kIvory : pal::kInk;
      t.caption->bold = on;
    }
    // Endless results are scores, where high is good; the other modes count pieces left, where low
    // is good. This flag switches the captions, the dashes, the number format and the scale.
    const bool score = row.mode == solver::Mode::kEndless;
    const records::ModeStats s = records::StatsFor(list, row.mode);
    const bool any = s.played > 0;
    const std::string best = s.best ? Whole(*s.best) : kDash;
    // With no games a dash stands in for an average of 0, which would read as a real result. A
    // score is rounded to a whole number, so 1234.5 shows as 1235, while pieces left keep one
    // decimal.
    const std::string average = !any ? kDash : score ? Whole(std::llround(s.average)) : OneDecimal(s.average);
    // The endless mode refills and never ends on one piece: no wins to count.
    const std::array<std::pair<const char*, std::string>, 6> shown{{
        {"对局", Whole(s.played)},
        {"胜局", score ? kDash : Whole(s.won)},
        {score ? "最高分" : "最少剩子", best},
        {score ? "平均分" : "平均剩子", average},
        {"当前连胜", score ? kDash : Whole(s.currentRun)},
        {"最长连胜", score ? kDash : Whole(s.longestRun)},
    }};
    // Matched by position: `shown` must keep the order of kCellNames in BuildStatsScene. The value
    // gets 160 - 16 = 144 of width and shrinks from size 40 if it is longer.
    for (size_t i = 0; i < cells.size(); ++i) {
      cells[i].name->text = shown[i].first;
      cells[i].value->text = shown[i].second;
      cells[i].value->fontSize = SizeToFit(shown[i].second, kValueSize, kCellW - 16, true);
    }

    // The group and the empty text share one panel, so exactly one of them is active. Both are set
    // on each call because the previous mode may have left them the other way round.
    chartGroup->SetActive(any);
    emptyText->gameObject()->SetActive(!any);
    if (!any) {
      emptyText->text = std::string("还没有下过") + row.title + "\n下完一局，这里就会画出战绩";
      return;
    }
    // Reached only when games were played. Without the return above, n - 1 further down would wrap
    // round for an empty list.
    const size_t n = s.lastResults.size();
    chartTitle->text = "最近 " + std::to_string(n) + " 局 · " + (score ? "积分" : "剩余棋子");
    chartNote->text = score ? "积分越高越好；无尽模式不分胜负" : "剩子越少越好，金色为胜局（只剩一子）";
    std::vector<art::ChartBar> bars;
    // A game is won when a single piece is left, so its bar is flagged. A score of 1 in the
    // endless mode is not a win.
    for (int v : s.lastResults) bars.push_back({v, !score && v == 1});
    const art::ChartScale scale = art::ChartScaleFor(bars, !score);
    // At twice the screen's pixels, sharp in a large window; once per mode
    // while the screen is open.
    eng::ImagePtr& drawn = charts_[size_t(row.number()) % charts_.size()];
    // Drawn at 788 by 660 on the mode's first showing and then reused. The slot is the mode number
    // modulo 4: modes 1 to 3 have their own, but a mode 5 would share slot 1 and show the chart of
    // mode 1.
    if (!drawn) drawn = art::ResultChart(bars, scale, int(kChart.w) * 2, int(kChart.h) * 2);
    chart->image = drawn;
    for (int i = 0; i < kMaxTicks; ++i) {
      // The cast comes before the product, so the multiplication itself runs in long long.
      const long long v = (long long)scale.step * i;
      Label* t = ticks[i];
      // Labels past the top of the scale are hidden. With a step of 5 and a top of 15, those for
      // 0, 5, 10 and 15 show and the one for 20 does not.
      t->gameObject()->SetActive(v <= scale.top);
      if (v > scale.top) continue;
      t->text = Compact(v);
      t->fontSize = SizeToFit(t->text, kTickSize, kTickW - 6, false);
      auto* rt = t->gameObject()->GetComponent<eng::RectTransform>();
      // ChartLineY measures inside the chart, while the label is placed in the surrounding group,
      // so kChart.y is added. Half the label's height, 14, centres it on the grid line.
      rt->rect.y = kChart.y + art::ChartLineY(scale, double(v), kChart.h) - kTickH / 2;
    }
    // Under the oldest bar and the newest one.
    auto under = [&](Label* l, size_t i) {
      // Centres the 72 wide label on bar i, with x held between 86 - 36 = 50 and 86 + 394 - 72 =
      // 408. A bar at 390 would ask for 86 + 390 - 36 = 440 and gets 408.
      auto* rt = l->gameObject()->GetComponent<eng::RectTransform>();
      // Kept over the chart, so neither leaves the panel.
      rt->rect.x = std::clamp(kChart.x + art::ChartBarX(i, n, kChart.w) - rt->rect.w / 2, kChart.x - rt->rect.w / 2,
                              kChart.x + kChart.w - rt->rect.w);
    };
    // With a single game both labels would mark the same bar, so only the newest one stays.
    early->gameObject()->SetActive(n > 1);
    under(early, 0);
    under(late, n - 1);
  }

 private:
  std::array<eng::ImagePtr, 4> charts_{};  // by mode number
};

// A label that stays on one line; Show relies on this where it shrinks the font to fit instead.
Label* Text(eng::GameObject* parent, const char* name, eng::Rect r, const std::string& text, float size,
            eng::Color color, Label::Align align = Label::Align::Center) {
  Label* l = ui::MakeLabel(parent, name, r, text, size, color, align);
  l->wrap = false;
  return l;
}

}  // namespace

void BuildStatsScene(eng::GameObject& root) {
  AddSoundManager(&root);
  eng::GameObject* canvas = ui::MakeCanvas(&root);
  ui::MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight},
                art::Background(screen::kWidth, screen::kHeight))
      ->raycastTarget = false;

  auto* board = root.CreateChild("StatsBoard")->AddComponent<StatsBoard>();
  // Shared by the button and the system's back action; the click sound belongs to the button
  // alone.
  auto goBack = [] { eng::Engine::Get().LoadScene(scene::kMainPage); };
  ui::MakeButton(canvas, "BackButton", {16, 12, 120, 56}, "返回", ButtonStyle::Secondary, 26)->AddListener([goBack] {
    sound::Click();
    goBack();
  });
  Label* title = ui::MakeLabel(canvas, "Title", {150, 10, 240, 60}, "战绩", 40, pal::kGold);
  title->bold = true;
  title->serif = true;
  title->shadow = true;

  eng::GameObject* tabs = ui::MakeGroup(canvas, "ModeTabs", kTabs);
  const auto modes = Modes();
  for (size_t i = 0; i < modes.size(); ++i) {
    const ModeRow& row = modes[i];
    eng::Button* b = ui::MakeButton(tabs, "BTN_Mode" + std::to_string(row.number()),
                                    {i * (kTabW + kTabGap), 0, kTabW, kTabs.h}, row.title, ButtonStyle::Secondary, 26);
    b->AddListener([board, &row] {
      sound::Click();
      board->Show(row);
    });
    eng::GameObject* o = b->gameObject();
    // MakeButton adds the caption child only for a non-empty text, so this lookup needs a title in
    // each mode's row.
    board->tabs.push_back({&row, o, o->GetComponent<eng::UiImage>(),
                           o->Find(child::kButtonCaption)->GetComponent<Label>()});
  }

  eng::GameObject* numbers = ui::MakePanel(canvas, "NumbersPanel", kNumbers, art::PanelStyle::Paper);
  static constexpr const char* kCellNames[6] = {"Played", "Won", "Best", "Average", "CurrentRun", "LongestRun"};
  // Fills left to right, then down: i = 4, "CurrentRun", lands in column 1 of row 1, at x 10 + 160
  // = 170 and y 12 + 108 = 120.
  for (int i = 0; i < 6; ++i) {
    eng::GameObject* cell = ui::MakeGroup(numbers, kCellNames[i],
                                          {kCellX + kCellW * (i % 3), kCellY + kCellH * (i / 3), kCellW, kCellH});
    Label* value = Text(cell, "Value", {0, 8, kCellW, 58}, "", kValueSize, pal::kRed);
    value->bold = true;
    board->cells[i] = {Text(cell, "Name", {0, 66, kCellW, 32}, "", kNameSize, pal::kMuted), value};
  }

  eng::GameObject* panel = ui::MakePanel(canvas, "ChartPanel", kChartPanel, art::PanelStyle::Paper);
  eng::GameObject* chart = ui::MakeGroup(panel, "Chart", {0, 0, kChartPanel.w, kChartPanel.h});
  board->chartGroup = chart;
  board->chartTitle = Text(chart, "ChartTitle", {20, 16, 460, 40}, "", 28, pal::kInk);
  board->chartTitle->bold = true;
  board->chartNote = Text(chart, "ChartNote", {20, 58, 460, 30}, "", 20, pal::kMuted);
  // Has no picture yet; Show supplies it, and also sets the y of the tick labels and the x of the
  // two labels under the chart, which start at 0.
  board->chart = ui::MakeImage(chart, "Bars", kChart, nullptr);
  board->chart->raycastTarget = false;
  for (int i = 0; i < kMaxTicks; ++i)
    board->ticks[i] = Text(chart, ("Tick" + std::to_string(i)).c_str(), {kChart.x - kTickW - 6, 0, kTickW, kTickH},
                           "", kTickSize, pal::kMuted, Label::Align::Right);
  const float xy = kChart.y + kChart.h + 6;
  board->early = Text(chart, "Earliest", {0, xy, 72, 30}, "较早", 20, pal::kMuted);
  board->late = Text(chart, "Newest", {0, xy, 72, 30}, "最近", 20, pal::kMuted);
  Label* empty = ui::MakeLabel(panel, "EmptyText", {30, 150, 440, 160}, "", 28, pal::kInk);
  board->emptyText = empty;

  // Must come before Show, which computes its numbers from this list.
  board->list = records::LoadRecords(eng::Engine::Get().prefs());
  // Open on the mode of the newest game, the one the player most likely asks about.
  const ModeRow* first = &modes.front();
  // The first tab remains the choice when there are no records or the newest one's mode has no row
  // in the table.
  if (!board->list.empty())
    if (const ModeRow* m = FindMode(static_cast<int>(board->list.front().game.mode))) first = m;
  board->Show(*first);

  eng::Engine::Get().SetBackAction(goBack);
}

}  // namespace zorvat::scenes
