// 每日一局: today's board, the attempt that counts, practice, the day's top
// ten and the player's own place.
#include <string>

#include "assets/art.h"
#include "contract/child_paths.h"
#include "contract/screen.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "online/daily_map.h"
#include "scenes/ranking_parts.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace zorvat::scenes {
namespace {

using art::ButtonStyle;
using eng::Label;
namespace pal = ui::palette;

// Columns of a row: 名次, 昵称, 剩子 (pieces left), 积分.
constexpr float kRowW = 480, kRowH = 42;
// The columns abut: 58 + 212 = 270, + 110 = 380, + 100 = 480, which is kRowW. Changing one width
// means moving every column to its right.
constexpr eng::Rect kOrder{0, 0, 58, kRowH}, kNick{58, 0, 212, kRowH}, kLeft{270, 0, 110, kRowH},
    kPoints{380, 0, 100, kRowH};

// Fills `row` with four named cells holding placeholders, for the list and the player's own place
// alike. The names matter: kRankScore is the 剩子 column and kRankPoints the 积分 one. `accent` marks
// the bold place and pieces-left cells, `ink` the other two.
void Row(eng::GameObject* row, eng::Color ink, eng::Color accent, const std::string& nickname) {
  Cell(row, child::kRankOrder, kOrder, "-", 22, accent)->bold = true;
  Cell(row, child::kRankNickname, kNick, nickname, 22, ink);
  Cell(row, child::kRankScore, kLeft, "-", 22, accent)->bold = true;
  Cell(row, child::kRankPoints, kPoints, "-", 20, ink);
}

}  // namespace

void BuildDailyScene(eng::GameObject& root) {
  AddSoundManager(&root);
  eng::GameObject* canvas = ui::MakeCanvas(&root);
  ui::MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight},
                art::Background(screen::kWidth, screen::kHeight))
      ->raycastTarget = false;

  // Made before the widgets, since their callbacks capture this pointer and their labels and
  // buttons are stored in its fields.
  auto* map = root.CreateChild("DailyMap")->AddComponent<DailyMap>();
  TitleBar(canvas, "每日一局", [map] { map->GoBack(); });
  Label* date = ui::MakeLabel(canvas, "DateText", {20, 74, 500, 36}, "", 24, pal::kIvory);
  date->shadow = true;
  map->dateText = date;

  // Today's attempt: open (开始今日挑战) or its result, with 练习 and 复制棋谱码.
  eng::GameObject* attempt = ui::MakePanel(canvas, "AttemptPanel", {20, 114, 500, 150}, art::PanelStyle::Lacquer);
  Label* text = ui::MakeLabel(attempt, "AttemptText", {20, 10, 460, 62}, "", 24, pal::kIvory);
  text->shadow = true;
  map->attemptText = text;
  // Spans x 110 to 390, across both 练习 (30 to 230) and 复制棋谱码 (270 to 470) at the same height, so
  // it must not be shown together with them.
  map->startButton = Clicking(
      ui::MakeButton(attempt, "BTN_StartDaily", {110, 80, 280, 58}, "开始今日挑战", ButtonStyle::Primary, 28),
      [map] { map->Play(); });
  // Calls the same Play() as the start button and passes nothing to tell them apart, so the choice
  // between attempt and practice cannot come from the listener.
  map->practiceButton =
      Clicking(ui::MakeButton(attempt, "BTN_Practice", {30, 80, 200, 58}, "练习", ButtonStyle::Primary, 28),
               [map] { map->Play(); });
  map->copyButton = Clicking(
      ui::MakeButton(attempt, "BTN_CopyCode", {270, 80, 200, 58}, "复制棋谱码", ButtonStyle::Secondary, 26),
      [map] { map->CopyCode(); });
  Label* submit = ui::MakeLabel(canvas, "SubmitText", {20, 268, 500, 30}, "", 20, pal::kGold);
  submit->shadow = true;
  map->submitText = submit;

  // The day's top ten.
  eng::GameObject* panel = ui::MakePanel(canvas, "ListPanel", {20, 300, 500, 490}, art::PanelStyle::Paper);
  eng::GameObject* heads = ui::MakeGroup(panel, "Heads", {10, 8, kRowW, 38});
  // Headings reuse the x and width of the row cells; they line up because this group and the rows
  // both start at x 10 in the panel. The first element spells out std::pair so that the list's
  // type can be deduced for the others.
  for (auto [name, r] : {std::pair{"名次", kOrder}, {"昵称", kNick}, {"剩子", kLeft}, {"积分", kPoints}}) {
    Label* l = Cell(heads, name, {r.x, 0, r.w, 38}, name, 22, pal::kRed);
    l->bold = true;
  }
  ui::MakeImage(heads, "Rule", {0, 37, kRowW, 2}, nullptr, eng::Color::Rgb(176, 38, 32, 0.5f))->raycastTarget =
      false;
  // Rows are 42 high at a pitch of 43, leaving a 1 px gap; the last starts at 50 + 9 * 43 = 437
  // and ends at 479, inside the 490 px panel. They are appended in order, so numberList[0] is
  // Row1.
  for (int i = 0; i < 10; ++i) {
    eng::GameObject* row = ui::MakeGroup(panel, "Row" + std::to_string(i + 1), {10, 50 + i * 43.0f, kRowW, kRowH});
    Band(row, i);
    Row(row, pal::kInk, pal::kRed, "-");
    map->numberList.emplace_back(row);
  }

  // The player's own place.
  Label* mineHead = ui::MakeLabel(canvas, "MineTitle", {20, 794, 500, 30}, "我的名次", 22, pal::kGold);
  mineHead->bold = true;
  mineHead->shadow = true;
  eng::GameObject* minePanel = ui::MakePanel(canvas, "MinePanel", {20, 826, 500, 62}, art::PanelStyle::Lacquer);
  eng::GameObject* mine = ui::MakeGroup(minePanel, "Mine", {10, 10, kRowW, kRowH});
  // Same cells and columns as a list row, in colours for the dark panel; the nickname cell reads
  // 暂未上榜 until it is given other text.
  Row(mine, pal::kIvory, pal::kGold, "暂未上榜");
  map->numberMine = eng::ObjectHandle(mine);

  // The share code, readable when it cannot go to a clipboard.
  Label* code = ui::MakeLabel(canvas, "CodeText", {20, 892, 500, 64}, "", 17, pal::kIvory);
  code->shadow = true;
  // Starts hidden, so the code takes up the foot of the screen only once something activates this
  // object.
  code->gameObject()->SetActive(false);
  map->codeText = code;

  map->status = StatusCard(canvas, 400);
  // Runs the same GoBack() as the title bar's callback, so both ways out behave alike.
  eng::Engine::Get().SetBackAction([map] { map->GoBack(); });
}

}  // namespace zorvat::scenes
