/*
 * Builds the paged ranking list and the submission history, together with the small widgets both
 * are made of. Each builder first creates its map component, because the button listeners capture
 * it, then lays out rows of placeholder cells and appends them to the map's numberList. The cells
 * carry shared child names, which are how a row's parts can be found again. Paging, going back and
 * opening the history are forwarded to the map, which also receives the status card.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/art.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/ui.h"
#include "online/ranking_history_map.h"
#include "online/ranking_list_map.h"
#include "scenes/ranking_parts.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "settings/sound_manager.h"
#include "contract/screen.h"
#include "contract/child_paths.h"

namespace zorvat::scenes {
namespace {

using art::ButtonStyle;
using eng::Label;
namespace pal = ui::palette;

// Columns of a row, in row pixels: 名次, 昵称, 积分, 时间.
struct Columns {
  eng::Rect order, nickname, score, time;
};
// The heading, the bands and both column sets rely on this width. Rows are set 48 apart, which
// leaves 4 pixels between them.
constexpr float kRowW = 480, kRowH = 44;
// Each column starts where the one before it ends: 58 + 168 = 226, 226 + 76 = 302, and 302 + 178 =
// 480, the full row width. Changing one width means moving the columns after it.
constexpr Columns kListCols{{0, 0, 58, kRowH}, {58, 0, 168, kRowH}, {226, 0, 76, kRowH}, {302, 0, 178, kRowH}};
// The history has no rank column, so its rect is empty and the nickname starts at 0; 200 + 90 +
// 190 again fills 480.
constexpr Columns kHistoryCols{{0, 0, 0, 0}, {0, 0, 200, kRowH}, {200, 0, 90, kRowH}, {290, 0, 190, kRowH}};
constexpr float kTextSize = 22, kTimeSize = 17;

// The group sits at x 10 in the panel, the same as the rows, so one set of column rects lines up
// headings and cells. With y 10 the rule ends at 51, just above the first row at 56.
void Heads(eng::GameObject* panel, float y, const Columns& cols, bool withOrder) {
  eng::GameObject* heads = ui::MakeGroup(panel, "Heads", {10, y, kRowW, 40});
  auto head = [&](const char* name, eng::Rect r, const char* text) {
    Label* l = Cell(heads, name, r, text, 22, pal::kRed);
    l->bold = true;
  };
  // Must be false for columns whose order rect is empty, as in the history.
  if (withOrder) head("名次", cols.order, "名次");
  head("昵称", cols.nickname, "昵称");
  head("积分", cols.score, "积分");
  head("时间", cols.time, "时间");
  ui::MakeImage(heads, "Rule", {0, 39, kRowW, 2}, nullptr, eng::Color::Rgb(176, 38, 32, 0.5f))->raycastTarget =
      false;
}

}  // namespace

Label* Cell(eng::GameObject* row, const char* name, eng::Rect r, const std::string& text, float size,
            eng::Color color) {
  Label* l = ui::MakeLabel(row, name, r, text, size, color);
  l->wrap = false;  // one line; long texts are cut with an ellipsis when written
  return l;
}

// A faint band under every other row, so the eye keeps to its line.
void Band(eng::GameObject* row, int i) {
  // The index counts from zero, so the first, third and fifth rows get the band.
  if (i % 2 == 1) return;
  ui::MakeImage(row, "Band", {0, 0, kRowW, kRowH}, nullptr, eng::Color::Rgb(120, 80, 40, 0.08f))->raycastTarget =
      false;
}

// The listener takes ownership of f, which must hold a callable, since calling an empty
// std::function throws. The sound is requested first, before f can move on to another page.
eng::Button* Clicking(eng::Button* b, std::function<void()> f) {
  b->AddListener([f = std::move(f)] {
    sound::Click();
    f();
  });
  return b;
}

void TitleBar(eng::GameObject* canvas, const std::string& text, std::function<void()> back) {
  Clicking(ui::MakeButton(canvas, "BackButton", {16, 12, 120, 56}, "返回", ButtonStyle::Secondary, 26),
           std::move(back));
  Label* title = ui::MakeLabel(canvas, "Title", {150, 10, 240, 60}, text, 40, pal::kGold);
  title->bold = true;
  title->serif = true;
  title->shadow = true;
}

// A card over the rows that says why they are empty, with 重试; hidden
// until a load needs it.
online::LoadStatus StatusCard(eng::GameObject* canvas, float y) {
  eng::GameObject* card = ui::MakePanel(canvas, "StatusPanel", {50, y, 440, 210}, art::PanelStyle::Lacquer);
  Label* text = ui::MakeLabel(card, "StatusText", {24, 18, 392, 110}, "", 26, pal::kIvory);
  text->shadow = true;
  eng::Button* b = ui::MakeButton(card, "BTN_Retry", {140, 136, 160, 56}, "重试", ButtonStyle::Primary, 26);
  // Only the sound is attached here; the retry action is left to whoever holds the returned
  // LoadStatus.
  b->AddListener([] { sound::Click(); });
  card->SetActive(false);
  online::LoadStatus st;
  st.panel = eng::ObjectHandle(card);
  st.text = text;
  st.retry = b;
  return st;
}


void BuildRankingListScene(eng::GameObject& root) {
  AddSoundManager(&root);
  eng::GameObject* canvas = ui::MakeCanvas(&root);
  ui::MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight}, art::Background(screen::kWidth, screen::kHeight))->raycastTarget = false;

  // Created ahead of the title bar, whose back listener captures the pointer.
  auto* map = root.CreateChild("RankingListMap")->AddComponent<RankingListMap>();
  TitleBar(canvas, "排行榜", [map] { map->GoBack(); });

  // Ten rows of one page.
  eng::GameObject* panel = ui::MakePanel(canvas, "ListPanel", {20, 84, 500, 548}, art::PanelStyle::Paper);
  Heads(panel, 10, kListCols, true);
  // The last row, i = 9, starts at 56 + 432 = 488 and ends at 532, inside the 548 high panel.
  for (int i = 0; i < 10; ++i) {
    eng::GameObject* row = ui::MakeGroup(panel, "Row" + std::to_string(i + 1), {10, 56 + i * 48.0f, kRowW, kRowH});
    Band(row, i);
    const float m = 36;
    // Centred in the rank column: (58 - 36) / 2 = 11 across and (44 - 36) / 2 = 4 down. It shares
    // that spot with the rank number and starts hidden.
    eng::UiImage* medal = ui::MakeImage(row, child::kRankMedal, {(kListCols.order.w - m) / 2, (kRowH - m) / 2, m, m}, art::RankMedal());
    medal->raycastTarget = false;
    medal->gameObject()->SetActive(false);
    Cell(row, child::kRankOrder, kListCols.order, std::to_string(i + 1), kTextSize, pal::kInk)->bold = true;
    Cell(row, child::kRankNickname, kListCols.nickname, "-", kTextSize, pal::kInk);
    Cell(row, child::kRankScore, kListCols.score, "-", kTextSize, pal::kRed)->bold = true;
    Cell(row, child::kRankTime, kListCols.time, "-", kTimeSize, pal::kMuted);
    // Rows are appended from top to bottom, so index i in the list is the row named i + 1.
    map->numberList.emplace_back(row);
  }

  // Pager.
  map->previousButton =
      Clicking(ui::MakeButton(canvas, "BTN_PreviousPage", {20, 644, 150, 60}, "上一页", ButtonStyle::Secondary, 26),
               [map] { map->PreviousPage(); });
  // Fills the space between the pager buttons exactly, from 170 to 370.
  Label* page = ui::MakeLabel(canvas, "PageText", {170, 644, 200, 60}, "第 1 页", 26, pal::kIvory);
  page->shadow = true;
  map->pageText = page;
  map->nextButton =
      Clicking(ui::MakeButton(canvas, "BTN_NextPage", {370, 644, 150, 60}, "下一页", ButtonStyle::Secondary, 26),
               [map] { map->NextPage(); });

  // The player's own row, apart from the page on a lacquer band.
  Label* mineHead = ui::MakeLabel(canvas, "MineTitle", {20, 716, 500, 32}, "我的排名", 24, pal::kGold);
  mineHead->bold = true;
  mineHead->shadow = true;
  eng::GameObject* minePanel = ui::MakePanel(canvas, "MinePanel", {20, 750, 500, 64}, art::PanelStyle::Lacquer);
  // Uses the list's columns and the same x, 20 + 10, so it lines up with the page above. It has no
  // medal child, which code shared with the list rows must allow for.
  eng::GameObject* mine = ui::MakeGroup(minePanel, "Mine", {10, 10, kRowW, kRowH});
  Cell(mine, child::kRankOrder, kListCols.order, "-", kTextSize, pal::kGold)->bold = true;
  Cell(mine, child::kRankNickname, kListCols.nickname, "暂未上榜", kTextSize, pal::kIvory);
  Cell(mine, child::kRankScore, kListCols.score, "-", kTextSize, pal::kGold)->bold = true;
  Cell(mine, child::kRankTime, kListCols.time, "-", kTimeSize, pal::kIvory);
  map->numberMine = eng::ObjectHandle(mine);

  Clicking(ui::MakeButton(canvas, "BTN_RankHistory", {120, 842, 300, 72}, "上榜历史", ButtonStyle::Primary, 30),
           [map] { map->GoToRankHistory(); });
  // At y 254 the card's middle is 359, about the middle of the list panel at 358.
  map->status = StatusCard(canvas, 254);

  // The back key calls the same GoBack as the title bar button, but without going through Clicking
  // and its sound.
  eng::Engine::Get().SetBackAction([map] { map->GoBack(); });
}

void BuildRankingHistoryScene(eng::GameObject& root) {
  AddSoundManager(&root);
  eng::GameObject* canvas = ui::MakeCanvas(&root);
  ui::MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight}, art::Background(screen::kWidth, screen::kHeight))->raycastTarget = false;

  auto* map = root.CreateChild("RankingHistoryMap")->AddComponent<RankingHistoryMap>();
  TitleBar(canvas, "上榜历史", [map] { map->GoBack(); });

  eng::GameObject* panel = ui::MakePanel(canvas, "HistoryPanel", {20, 96, 500, 644}, art::PanelStyle::Paper);
  Heads(panel, 10, kHistoryCols, false);
  // Twelve rows match the number named in the hint below; the last one ends at 56 + 528 + 44 = 628
  // of the panel's 644.
  for (int i = 0; i < 12; ++i) {
    eng::GameObject* row = ui::MakeGroup(panel, "Row" + std::to_string(i + 1), {10, 56 + i * 48.0f, kRowW, kRowH});
    Band(row, i);
    Cell(row, child::kRankNickname, kHistoryCols.nickname, "-", kTextSize, pal::kInk);
    Cell(row, child::kRankScore, kHistoryCols.score, "-", kTextSize, pal::kRed)->bold = true;
    Cell(row, child::kRankTime, kHistoryCols.time, "-", kTimeSize, pal::kMuted);
    map->numberList.emplace_back(row);
  }
  Label* hint = ui::MakeLabel(canvas, "Hint", {20, 752, 500, 60}, "最近十二次提交，最新的在最上面", 22, pal::kIvory);
  hint->shadow = true;
  // Lower than on the list page because this panel is taller: the card's middle is 419, the
  // panel's 418.
  map->status = StatusCard(canvas, 314);

  eng::Engine::Get().SetBackAction([map] { map->GoBack(); });
}

}  // namespace zorvat::scenes
