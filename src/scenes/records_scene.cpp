// The 棋谱 screen: a page of kept records, the pager, and 粘贴棋谱码.
#include <string>

#include "assets/art.h"
#include "contract/screen.h"
#include "engine/ui.h"
#include "game/board/record_list.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace zorvat::scenes {
namespace {

using art::ButtonStyle;
namespace pal = ui::palette;

// Each row owns one slot index, 0 to 5. The listeners pass this slot to Open and Copy without the
// page number, so it is a place on the shown page, not a position in the whole list.
constexpr int kRows = 6;
constexpr float kRowW = 480, kRowH = 88, kRowPitch = 96;

}  // namespace

void BuildRecordsScene(eng::GameObject& root) {
  AddSoundManager(&root);
  eng::GameObject* canvas = ui::MakeCanvas(&root);
  ui::MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight},
                art::Background(screen::kWidth, screen::kHeight))
      ->raycastTarget = false;
  auto* list = root.CreateChild("RecordList")->AddComponent<RecordList>();
  // Made before any button, because each listener below captures this handle and tests it first: a
  // tap that comes once the component is gone does nothing.
  eng::Handle<RecordList> h(list);

  ui::MakeButton(canvas, "BackButton", {16, 12, 120, 56}, "返回", ButtonStyle::Secondary, 26)->AddListener([h] {
    if (h) h->GoBack();
  });
  eng::Label* title = ui::MakeLabel(canvas, "Title", {150, 10, 240, 60}, "棋谱", 40, pal::kGold);
  title->bold = true;
  title->serif = true;
  title->shadow = true;

  // Six rows give 12 + 6 * 96 = 588, so the panel runs from y 84 to 672. A change to kRows or
  // kRowPitch moves everything below it through pagerY.
  eng::GameObject* panel = ui::MakePanel(canvas, "ListPanel", {20, 84, 500, 12 + kRows * kRowPitch});
  for (int i = 0; i < kRows; ++i) {
    // Names count from 1 while i counts from 0: Row1 sits at y 12 and Row6 at 12 + 5 * 96 = 492,
    // ending at 580, 8 above the panel's bottom.
    eng::GameObject* row = ui::MakeGroup(panel, "Row" + std::to_string(i + 1), {10, 12 + i * kRowPitch, kRowW, kRowH});
    if (i % 2 == 0)
      ui::MakeImage(row, "Band", {0, 0, kRowW, kRowH}, nullptr, eng::Color::Rgb(120, 80, 40, 0.08f))->raycastTarget =
          false;
    // The row's text is its 回放 control.
    eng::Button* open = ui::MakeButton(row, "BTN_Open", {0, 0, 366, kRowH}, "", ButtonStyle::Link);
    open->AddListener([h, i] {
      if (h) h->Open(i);
    });
    // Both text lines are children of the link button. They end at 14 + 346 = 360, inside its
    // width of 366, and the copy button starts at 372.
    eng::Label* summary = ui::MakeLabel(open->gameObject(), "Summary", {14, 8, 346, 42}, "", 24, pal::kInk,
                                        eng::Label::Align::Left);
    summary->bold = true;
    // A long line (a large endless score) is drawn smaller, never under 复制.
    summary->minFontSize = 16;
    eng::Label* time = ui::MakeLabel(open->gameObject(), "Time", {14, 50, 346, 32}, "", 19, pal::kMuted,
                                     eng::Label::Align::Left);
    time->wrap = false;
    ui::MakeButton(row, "BTN_Copy", {372, 18, 104, 52}, "复制", ButtonStyle::Secondary, 22)->AddListener([h, i] {
      if (h) h->Copy(i);
    });
    // Pushed in loop order, so rows[i] holds the widgets of the row whose listeners pass i.
    list->rows.push_back({eng::ObjectHandle(row), summary, time});
  }
  eng::Label* empty = ui::MakeLabel(panel, "EmptyText", {30, 200, 440, 160},
                                    "还没有棋谱。每下完一局（或中途放弃），便会留在这里。", 26, pal::kInk);
  empty->wrap = true;
  list->emptyText = empty;

  // 84 + 12 + 576 + 12 = 684, which is 12 under the panel. The last widget, the message, then ends
  // at 684 + 176 + 66 = 926.
  const float pagerY = 84 + 12 + kRows * kRowPitch + 12;
  list->previousButton =
      ui::MakeButton(canvas, "BTN_PreviousPage", {20, pagerY, 150, 60}, "上一页", ButtonStyle::Secondary, 26);
  list->previousButton->AddListener([h] {
    if (h) h->PreviousPage();
  });
  eng::Label* page = ui::MakeLabel(canvas, "PageText", {170, pagerY, 200, 60}, "", 26, pal::kIvory);
  page->shadow = true;
  list->pageText = page;
  list->nextButton = ui::MakeButton(canvas, "BTN_NextPage", {370, pagerY, 150, 60}, "下一页", ButtonStyle::Secondary, 26);
  list->nextButton->AddListener([h] {
    if (h) h->NextPage();
  });
  eng::Label* zone = ui::MakeLabel(canvas, "TimeZone", {20, pagerY + 64, 500, 30}, "时间均为北京时间", 19, pal::kIvory);
  zone->shadow = true;

  ui::MakeButton(canvas, "BTN_Paste", {120, pagerY + 100, 300, 70}, "粘贴棋谱码", ButtonStyle::Primary, 30)
      ->AddListener([h] {
        if (h) h->Paste();
      });
  eng::Label* message = ui::MakeLabel(canvas, "Message", {20, pagerY + 176, 500, 66}, "", 22, pal::kGold);
  message->wrap = true;
  message->shadow = true;
  list->message = message;

  eng::Engine::Get().SetBackAction([h] {
    if (h) h->GoBack();
  });
}

}  // namespace zorvat::scenes
