/*
 * Builds the start page: a background, a title and two sibling views on one canvas, the game menu
 * and the login window. A HomeController created under the root receives pointers to both views
 * and to most of the menu buttons, while the other controls reach it through listeners that
 * capture it. It therefore has to exist before the widgets are made. The page is handed over with
 * both views inactive, so the controller decides which one appears.
 */
#include "assets/art.h"
#include "engine/engine.h"
#include "engine/modal.h"
#include "engine/ui.h"
#include "menu/agreement_texts.h"
#include "menu/home_controller.h"
#include "platform/config.h"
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

void BuildTitle(eng::GameObject* canvas) {
  eng::GameObject* title = ui::MakeGroup(canvas, "Title", {0, 40, screen::kWidth, 270});
  Label* name = ui::MakeLabel(title, "GameName", {0, 0, screen::kWidth, 150}, "Zorvat", 104, pal::kRed);
  name->serif = true;
  name->bold = true;
  name->shadow = true;
  name->wrap = false;
  // Two chess discs flank the tagline.
  const std::pair<const char*, eng::Rect> discs[] = {{"车", {62, 152, 76, 76}}, {"炮", {402, 152, 76, 76}}};
  for (auto& [ch, rect] : discs) {
    // The discs start at x 62 and 402, so comparing with 270 gives the suffixes L and R and keeps
    // the object names distinct.
    std::string side = rect.x < 270 ? "L" : "R";
    ui::MakeImage(title, "Disc" + side, rect, art::PieceDisc(1));
    Label* l = ui::MakeLabel(title, "DiscText" + side, rect, ch, 44, pal::kRed);
    l->serif = true;
    l->bold = true;
  }
  // Fits between the discs: the left one ends at 138 and the right one starts at 402, while this
  // label spans 140 to 400. It must stay on one line.
  Label* tag = ui::MakeLabel(title, "Tagline", {140, 160, 260, 60}, "象棋为子 · 孔明棋为局", 22, pal::kGold);
  tag->bold = true;
  tag->shadow = true;
  tag->wrap = false;
}

// Menu buttons that lead elsewhere tick like every other button of the game.
eng::Button* MenuButton(eng::GameObject* parent, const std::string& name, eng::Rect r,
                        const std::string& text, ButtonStyle style) {
  eng::Button* b = ui::MakeButton(parent, name, r, text, style, 30);
  // Attached here, so a caller that adds its own action to the returned button must not play the
  // click again.
  b->AddListener([] { sound::Click(); });
  return b;
}

// Rows of the menu: whole rows for the games, pairs for what is looked at.
constexpr float kRow = 84, kButtonHeight = 72, kHalf = 174, kRight = 186;
// Rects are relative to the button group. Row 3 starts at y 252 and ends at 324, 12 short of row 4
// at 336; a pair keeps the same gap, since Left ends at 174 and Right starts at 186.
eng::Rect Whole(int row) { return {0, row * kRow, 360, kButtonHeight}; }
eng::Rect Left(int row) { return {0, row * kRow, kHalf, kButtonHeight}; }
eng::Rect Right(int row) { return {kRight, row * kRow, kHalf, kButtonHeight}; }

}  // namespace

void BuildMainPage(eng::GameObject& root) {
  // The menu is the bottom of the stack: the back key only closes what is open.
  eng::Engine::Get().SetBackAction([] { eng::CloseTopmostModal(eng::Engine::Get()); });
  AddSoundManager(&root);

  eng::GameObject* canvas = ui::MakeCanvas(&root);
  ui::MakeImage(canvas, "Background", {0, 0, screen::kWidth, screen::kHeight}, art::Background(screen::kWidth, screen::kHeight));
  BuildTitle(canvas);

  // The listeners below keep this raw pointer, so the controller must live as long as the buttons
  // do; both hang under the same root.
  auto* hc = root.CreateChild("HomeController")->AddComponent<HomeController>();

  // Logged-in view.
  eng::GameObject* buttons = ui::MakeGroup(canvas, "MenuButtons", {90, 340, 360, 600});
  hc->mode1Button = MenuButton(buttons, "BTN_Mode1", Whole(0), "普通模式", ButtonStyle::Primary);
  hc->mode2Button = MenuButton(buttons, "BTN_Mode2", Whole(1), "象棋模式", ButtonStyle::Primary);
  hc->mode3Button = MenuButton(buttons, "BTN_Mode3", Whole(2), "无尽模式", ButtonStyle::Primary);
  hc->dailyButton = MenuButton(buttons, "BTN_Daily", Whole(3), "每日一局", ButtonStyle::Primary);
  hc->recordsButton = MenuButton(buttons, "BTN_Records", Left(4), "棋谱", ButtonStyle::Secondary);
  hc->statsButton = MenuButton(buttons, "BTN_Stats", Right(4), "战绩", ButtonStyle::Secondary);
  hc->achivementButton = MenuButton(buttons, "BTN_Achievement", Left(5), "成就", ButtonStyle::Secondary);
  // Unlike its neighbours this button is not stored in the controller; its action is wired here,
  // after the click sound.
  MenuButton(buttons, "BTN_RankingList", Right(5), "排行榜", ButtonStyle::Secondary)->AddListener([hc] {
    hc->ChangeToRankList();
  });
  hc->exitButton = MenuButton(buttons, "BTN_Exit", Whole(6), "退出游戏", ButtonStyle::Danger);
  hc->buttions = buttons;

  // Logged-out view.
  eng::GameObject* lw = ui::MakeGroup(canvas, "LoginWindow", {0, 320, screen::kWidth, 620});
  hc->loginWindow = lw;

  eng::GameObject* elements = ui::MakePanel(lw, "LoginElements", {50, 30, 440, 430});
  ui::MakeLabel(elements, "Welcome", {20, 26, 400, 44}, "欢迎来到Zorvat", 32, pal::kInk)->bold = true;
  ui::MakeLabel(elements, "Hint", {20, 80, 400, 64}, "登录游戏平台账号后，无尽模式的最高分可登上排行榜", 21,
                pal::kMuted);
  ui::MakeButton(elements, "BTN_Login", {70, 170, 300, 80}, "登录", ButtonStyle::Primary, 34)
      ->AddListener([hc] { hc->ClickLogin(); });  // silent: a refused login gives no sound
  // The new toggle state is dropped, so this call tells the controller only that a change
  // happened, not which way.
  ui::MakeToggle(elements, "Toggle", {60, 290, 320, 44}, "我已阅读并同意", 22)->AddListener([hc](bool) {
    hc->ClickChangeToggleStatus();
  });
  eng::Button* ua = ui::MakeButton(elements, "BTN_UserAgreement", {40, 346, 175, 48}, "《用户协议》",
                                   ButtonStyle::Link, 22);
  ua->AddListener([hc] {
    sound::Click();
    hc->ClickUserAgreement();
  });
  eng::Button* pp = ui::MakeButton(elements, "BTN_ProvacyPolicy", {225, 346, 175, 48}, "《隐私政策》",
                                   ButtonStyle::Link, 22);
  pp->AddListener([hc] {
    sound::Click();
    hc->ClickProvacyPolicy();
  });

  const std::string& contact = GetConfig().joinUsContact;
  const std::pair<const char*, std::pair<const char*, std::string>> views[] = {
      {"SV_UserAgreement", {"用户协议", menu::UserAgreementText(contact)}},
      {"SV_ProvacyPolicy", {"隐私政策", menu::PrivacyPolicyText(contact)}}};
  // The view is placed relative to the login window: y -260 inside a window at 320 puts its top at
  // 60 on the canvas.
  for (auto& [name, content] : views) {
    // Tall enough to read: reaches up over the title.
    eng::GameObject* view = ui::MakeTextView(lw, name, {20, -260, 500, 870}, content.first, content.second);
    // The close button is looked up in the finished view; if it is not found, the view gets
    // neither a close listener nor a ModalPanel.
    if (auto* close = view->Find(child::kCloseButton)) {
      if (auto* b = close->GetComponent<eng::Button>()) {
        b->AddListener([hc] {
          sound::Click();
          hc->ClickCloseBtn();
        });
        view->AddComponent<eng::ModalPanel>()->closeButton = b;
      }
    }
    // Hidden separately from the window, so that showing the login window does not open the texts
    // with it.
    view->SetActive(false);
  }

  // Neither view until the account service has answered.
  buttons->SetActive(false);
  lw->SetActive(false);
}

}  // namespace zorvat::scenes
