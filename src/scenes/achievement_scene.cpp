/*
 * Builds the achievement screen: twelve badges in a grid, a text panel that explains the tapped
 * one, and the hooks that let AchievementMap run it. The widgets come first and the map component
 * is added once they exist, so it can be handed the explain label and the back button. The table's
 * order ties everything together: entry i takes its art, caption and position from
 * achievements::kAll and its text from kExplain at the same index. Each badge object is named by
 * its achievement's key, which the unearned styling later uses to find the achievement again.
 */
#include <array>
#include <string>

#include "assets/art.h"
#include "game/achievements/achievement_map.h"
#include "game/achievements/achievements.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "contract/screen.h"
#include "contract/child_paths.h"

namespace zorvat::scenes {
namespace {

// What each entry explains when tapped, in the order of the awards table.
const std::array<const char*, 12> kExplain{
    "普通模式中，将棋盘上的棋子杀到只剩一颗",
    "象棋模式中，将棋盘上的棋子杀到只剩一颗",
    "象棋模式中，将棋盘上的棋子杀到只剩一颗，且最后剩下的是车",
    "象棋模式中，将棋盘上的棋子杀到只剩一颗，且最后剩下的是马",
    "象棋模式中，将棋盘上的棋子杀到只剩一颗，且最后剩下的是炮",
    "无尽模式中，一局的积分达到100",
    "无尽模式中，一局的积分达到300",
    "无尽模式中，一局的积分达到1000",
    "无尽模式中，用等级达到2级的棋子杀敌",
    "无尽模式中，用等级达到5级的车杀敌",
    "无尽模式中，用等级达到5级的马杀敌",
    "无尽模式中，用等级达到5级的炮杀敌",
};

constexpr float kBadge = 124;      // badge side, canvas px
constexpr float kGridTop = 96;
// A badge and its caption need 124 + 2 + 30 = 156 px, so this pitch leaves 4 px before the next
// row.
constexpr float kRowPitch = 160;
constexpr float kColPitch = 180;

}  // namespace

void BuildAchievementScene(eng::GameObject& root) {
  using namespace zorvat::ui;
  eng::GameObject* canvas = MakeCanvas(&root);
  MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight}, art::Background(screen::kWidth, screen::kHeight))->raycastTarget = false;

  eng::Button* back = MakeButton(canvas, "BackButton", {16, 12, 120, 56}, "返回",
                                 art::ButtonStyle::Secondary, 26);
  eng::Label* title = MakeLabel(canvas, "Title", {150, 10, 240, 60}, "成就", 40, palette::kGold);
  title->bold = true;
  title->serif = true;
  title->shadow = true;

  // The map's object holds the twelve entries and nothing else: its set-up
  // walks every direct child as an entry.
  eng::GameObject* grid = MakeGroup(canvas, "AchievementMap", {0, kGridTop, screen::kWidth, 4 * kRowPitch});
  std::array<eng::Button*, 12> entries{};
  // kAll must not grow past twelve without enlarging `entries` and kExplain, which are indexed
  // alongside it.
  for (size_t i = 0; i < achievements::kAll.size(); ++i) {
    const auto& a = achievements::kAll[i];
    // Three entries to a row: for i = 4, cx is 180 + 90 = 270 and top is 160, which puts the
    // badge's left edge at 208.
    const float cx = kColPitch * (i % 3) + kColPitch / 2;
    const float top = kRowPitch * (i / 3);
    eng::UiImage* badge = MakeImage(grid, std::string(a.key), {cx - kBadge / 2, top, kBadge, kBadge},
                                    art::AchievementBadge(a.number, int(kBadge) * 2));
    eng::GameObject* entry = badge->gameObject();
    MakeImage(entry, child::kEarnedMark, {kBadge - 52, kBadge - 52, 60, 60}, art::EarnedMark(120))->raycastTarget =
        false;
    // The caption hangs below the badge, outside its tap area.
    eng::Label* caption = MakeLabel(entry, "Name", {(kBadge - kColPitch) / 2 + 4, kBadge + 2, kColPitch - 8, 30},
                                    std::string(a.name), 22, palette::kIvory);
    caption->bold = true;
    caption->shadow = true;
    entries[i] = entry->AddComponent<eng::Button>();
  }

  eng::GameObject* panel = MakePanel(canvas, "ExplainPanel", {30, 752, 480, 150}, art::PanelStyle::Paper);
  eng::Label* explain = MakeLabel(panel, "ExplainText", {20, 12, 440, 126}, "点击成就，查看达成条件", 26);
  explain->wrap = true;
  explain->gameObject()->AddComponent<BalancedLines>();

  auto* map = grid->AddComponent<AchievementMap>();
  map->tucaoText = explain;
  map->backButton = back;
  // Dimming alone leaves a coloured, shining medal: not yet won reads as grey.
  map->styleUnearned = [](eng::GameObject& entry) {
    // Works only while the entry keeps the key given as its name above; an unknown name leaves the
    // entry's look unchanged.
    const achievements::Achievement* a = achievements::ByKey(entry.name);
    if (!a) return;
    if (auto* image = entry.GetComponent<eng::UiImage>()) image->image = art::UnearnedBadge(a->number, int(kBadge) * 2);
    if (eng::GameObject* name = entry.Find("Name"))
      if (auto* caption = name->GetComponent<eng::Label>()) caption->color = palette::kMuted;
  };
  // A second pass, because the listeners capture `map`, which did not exist when the buttons were
  // made. The text is captured by value, so each button keeps its own.
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string text = kExplain[i];
    entries[i]->AddListener([map, text] { map->RefreshAchievementExplain(text); });
  }

  AddSoundManager(&root);
  eng::Engine::Get().SetBackAction([map] { map->GoBack(); });
}

}  // namespace zorvat::scenes
