/*
 * Builds a one-panel screen that shows the caller's message and offers only quitting.
 */
#include "assets/art.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "contract/screen.h"

namespace zorvat::scenes {

void BuildNoticeScene(eng::GameObject& root, const std::string& text) {
  // The back key ends the game directly, just as the button below does.
  eng::Engine::Get().SetBackAction([] { eng::Engine::Get().Quit(); });
  eng::GameObject* canvas = ui::MakeCanvas(&root);
  ui::MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight},
                art::Background(screen::kWidth, screen::kHeight));
  eng::GameObject* panel = ui::MakePanel(canvas, "NoticePanel", {40, 220, 460, 520});
  eng::Label* line = ui::MakeLabel(panel, "NoticeText", {30, 30, 400, 360}, text, 24, ui::palette::kInk,
                                   eng::Label::Align::Left);
  // The message length is up to the caller, so it wraps within 400 pixels; the label ends at y
  // 390, 30 above the button.
  line->wrap = true;
  eng::Button* quit = ui::MakeButton(panel, "QuitButton", {130, 420, 200, 64}, "退出", art::ButtonStyle::Danger, 28);
  quit->AddListener([] { eng::Engine::Get().Quit(); });
}

}  // namespace zorvat::scenes
