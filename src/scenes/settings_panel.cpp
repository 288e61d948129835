// The sound manager and the settings panel, shared by the scenes that carry them.
#include "assets/art.h"
#include "assets/sounds.h"
#include "engine/modal.h"
#include "online/data_deletion.h"
#include "platform/config.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "settings/set_controller.h"
#include "settings/sound_manager.h"
#include "contract/child_paths.h"
#include "contract/screen.h"

namespace zorvat::scenes {

namespace {

constexpr float kScreenW = screen::kWidth;
constexpr float kScreenH = screen::kHeight;

// Panel placement in screen pixels (the SetController group covers the screen).
constexpr eng::Rect kPanel{45, 150, 450, 660};
constexpr float kRowTop = 92;
constexpr float kRowStep = 74;
constexpr eng::Rect kSwitchInRow{290, 8, 110, 52};
// The user lines and the log-out, under the switches; the panel is this much
// (and the gap above it) shorter while they are hidden.
constexpr float kUserInfoH = 150;
constexpr float kBottomRow = 80;  // the lower buttons' top, up from the panel's bottom

// An image button showing one state of a switch.
eng::Button* MakeSwitchButton(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                              bool on) {
  auto* img = ui::MakeImage(parent, name, rect,
                            art::SwitchImage(int(rect.w) * 2, int(rect.h) * 2, on));
  return img->gameObject()->AddComponent<eng::Button>();
}

// A dimmed full-screen backdrop so taps do not reach the board under a panel.
void MakeBackdrop(eng::GameObject* parent, eng::Rect panelRect) {
  ui::MakeImage(parent, "Backdrop", {-panelRect.x, -panelRect.y, kScreenW, kScreenH}, nullptr,
                eng::Color{0, 0, 0, 0.45f});
}

struct SwitchRow {
  const char* rowName;
  const char* caption;
  const char* onName;
  const char* offName;
  eng::Handle<eng::Button> SetController::*on;
  eng::Handle<eng::Button> SetController::*off;
};

constexpr SwitchRow kRows[] = {
    {"BGMusicRow", "背景音乐", "BGMusicSwitchOnButton", "BGMusicSwitchOffButton",
     &SetController::bgMusicSwitchOnButton, &SetController::bgMusicSwitchOffButton},
    {"SoundEffectRow", "音效", "SoundEffectSwitchOnButton", "SoundEffectSwitchOffButton",
     &SetController::soundEffectSwitchOnButton, &SetController::soundEffectSwitchOffButton},
    {"ScorePanelRow", "积分面板", "ScorePanelSwitchOnButton", "ScorePanelSwitchOffButton",
     &SetController::scorePanelSwitchOnButton, &SetController::scorePanelSwitchOffButton},
    {"TucaoPanelRow", "吐槽面板", "TucaoPanelSwitchOnButton", "TucaoPanelSwitchOffButton",
     &SetController::tucaoPanelSwitchOnButton, &SetController::tucaoPanelSwitchOffButton},
};

const char* const kJoinUsText =
    "我们是一支小小的独立团队，正在寻找志同道合的伙伴："
    "会写代码、会画画、会作曲，或者只是爱下棋。";
// Only with a contact to reach us by.
const char* const kJoinUsInvite =
    "\n\n想加入，或者遇到问题、有好点子、想到新的吐槽台词，都请告诉我们。"
    "主公的每一条建议，我们都会认真看。";

// A panel on a dimmed backdrop, its bold title at the top; `rect` in the
// parent's pixels.
eng::GameObject* MakeDialog(eng::GameObject* parent, const char* name, eng::Rect rect, const char* title,
                            eng::Rect titleRect, int titleSize) {
  auto* host = ui::MakeGroup(parent, name, rect);
  MakeBackdrop(host, rect);
  ui::MakePanel(host, "Panel", {0, 0, rect.w, rect.h}, art::PanelStyle::Paper);
  ui::MakeLabel(host, "Title", titleRect, title, titleSize)->bold = true;
  return host;
}

// Hidden until opened; its close button (or Escape, or Back) closes it.
void CloseWith(eng::GameObject* dialog, eng::Button* closeButton) {
  dialog->AddComponent<eng::ModalPanel>()->closeButton = closeButton;
  dialog->SetActive(false);
}

// The four switch rows, each showing an on and an off button in one place.
void MakeSwitchRows(eng::GameObject* panel, SetController* sc) {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const auto& r = kRows[i];
    const eng::Rect rowRect{20, kRowTop + kRowStep * float(i), kPanel.w - 40, 68};
    auto* row = ui::MakeGroup(panel, r.rowName, rowRect);
    ui::MakeLabel(row, "Caption", {20, 0, 260, rowRect.h}, r.caption, 30, ui::palette::kInk,
                  eng::Label::Align::Left);
    sc->*(r.on) = MakeSwitchButton(row, r.onName, kSwitchInRow, true);
    sc->*(r.off) = MakeSwitchButton(row, r.offName, kSwitchInRow, false);
  }
}

// The logged-in user's lines and the log-out, under the switches; hidden
// when nobody is logged in.
eng::GameObject* MakeUserInfo(eng::GameObject* panel, SetController* sc) {
  const float userTop = kRowTop + kRowStep * float(std::size(kRows)) + 4;
  auto* userInfo = ui::MakeGroup(panel, "UserInfo", {20, userTop, kPanel.w - 40, kUserInfoH});
  sc->userInfo = userInfo;
  sc->userIdText = ui::MakeLabel(userInfo, "UserIdText", {20, 6, kPanel.w - 60, 36}, "用户Id：", 21,
                                 ui::palette::kMuted, eng::Label::Align::Left);
  sc->userNickNameText = ui::MakeLabel(userInfo, "UserNickNameText", {20, 44, kPanel.w - 60, 36},
                                       "用户昵称：", 21, ui::palette::kMuted,
                                       eng::Label::Align::Left);
  // A 24-character account id must stay on one line.
  sc->userIdText->wrap = false;
  sc->userNickNameText->wrap = false;
  auto* logout = ui::MakeButton(userInfo, "LogoutButton", {20, 90, 180, 54}, "退出登录",
                                art::ButtonStyle::Danger, 26);
  logout->AddListener([sc = eng::Handle<SetController>(sc)] {
    if (sc) sc->Logout();
  });
  return userInfo;
}

// Hidden user lines leave no hole: the lower buttons move up and the panel
// ends under them, its top and its switches where they were.
void FitSetPanel(eng::GameObject* host, bool userInfoShown) {
  const float height = userInfoShown ? kPanel.h : kPanel.h - kUserInfoH - 4;
  auto place = [host](const char* name, auto&& change) {
    if (eng::GameObject* o = host->Find(name))
      if (auto* rt = o->GetComponent<eng::RectTransform>()) change(*o, rt->rect);
  };
  if (auto* rt = host->GetComponent<eng::RectTransform>()) rt->rect.h = height;
  place("Panel", [height](eng::GameObject& o, eng::Rect& r) {
    r.h = height;
    if (auto* img = o.GetComponent<eng::UiImage>())
      img->makeImage = [w = int(r.w), h = int(height)] { return art::Panel(w, h, art::PanelStyle::Paper); };
  });
  for (const char* name : {"JoinUsButton", "CloseButton"})
    place(name, [height](eng::GameObject&, eng::Rect& r) { r.y = height - kBottomRow; });
}

// The panel with the switches, the user lines and the lower buttons; hidden
// until the set button opens it. Returns the user lines' group.
eng::GameObject* MakeSetPanel(eng::GameObject* root, SetController* sc) {
  auto* panel = MakeDialog(root, child::kSetPanel, kPanel, "设置", {0, 18, kPanel.w, 60}, 40);
  MakeSwitchRows(panel, sc);
  auto* userInfo = MakeUserInfo(panel, sc);
  auto* joinUs = ui::MakeButton(panel, "JoinUsButton", {40, kPanel.h - kBottomRow, 170, 60}, "加入我们",
                                art::ButtonStyle::Secondary, 26);
  joinUs->AddListener([sc = eng::Handle<SetController>(sc)] {
    if (sc) sc->ClickJoinUs();
  });
  sc->closeButton = ui::MakeButton(panel, "CloseButton", {kPanel.w - 210, kPanel.h - kBottomRow, 170, 60},
                                   "关闭", art::ButtonStyle::Primary, 26);
  CloseWith(panel, sc->closeButton.get());
  sc->onUserInfoShown = [host = eng::ObjectHandle(panel)](bool shown) {
    if (eng::GameObject* h = host.get()) FitSetPanel(h, shown);
  };
  return userInfo;
}

// Who we are and, when the settings name one, how to reach us.
void MakeJoinUsPanel(eng::GameObject* root, SetController* sc) {
  constexpr eng::Rect kJoin{40, 240, 460, 470};
  auto* join = MakeDialog(root, "JoinUsPanel", kJoin, "加入我们", {0, 16, kJoin.w, 56}, 36);
  const std::string& contact = GetConfig().joinUsContact;
  auto* body = ui::MakeLabel(join, "Text", {30, 84, kJoin.w - 60, 250},
                             std::string(kJoinUsText) + (contact.empty() ? "" : kJoinUsInvite), 24,
                             ui::palette::kInk, eng::Label::Align::Left);
  body->valign = eng::Label::VAlign::Top;
  if (!contact.empty()) {
    auto* line = ui::MakeLabel(join, "Contact", {30, 334, kJoin.w - 60, 50}, "联系方式：" + contact, 24,
                               ui::palette::kRed, eng::Label::Align::Left);
    line->bold = true;
  }
  auto* closeJoin = ui::MakeButton(join, "CloseButton", {(kJoin.w - 170) / 2, kJoin.h - 80, 170, 60},
                                   "知道了", art::ButtonStyle::Primary, 26);
  closeJoin->AddListener([sc = eng::Handle<SetController>(sc)] {
    if (sc) sc->CloseJoinUs();
  });
  CloseWith(join, closeJoin);
  sc->joinUsPanel = join;
}

// Deleting one's ranking data, with a confirmation; opened by a button
// beside the log-out in `userInfo`.
void MakeDeleteDataPanel(eng::GameObject* root, eng::GameObject* userInfo) {
  constexpr eng::Rect kDel{50, 330, 440, 300};
  auto* del = MakeDialog(root, "DeleteDataPanel", kDel, "删除上榜数据", {0, 16, kDel.w, 56}, 34);
  auto* dd = del->AddComponent<DataDeletion>();
  dd->messageText = ui::MakeLabel(del, "Text", {30, 84, kDel.w - 60, 120}, "", 24, ui::palette::kInk,
                                  eng::Label::Align::Left);
  dd->messageText->valign = eng::Label::VAlign::Top;
  auto hd = eng::Handle<DataDeletion>(dd);
  dd->confirmButton = ui::MakeButton(del, "ConfirmButton", {40, kDel.h - 84, 160, 60}, "删除",
                                     art::ButtonStyle::Danger, 26);
  dd->confirmButton->AddListener([hd] {
    if (hd) hd->Confirm();
  });
  eng::Button* closeDel =
      ui::MakeButton(del, "CloseButton", {kDel.w - 200, kDel.h - 84, 160, 60}, "关闭", art::ButtonStyle::Primary, 26);
  closeDel->AddListener([hd] {
    if (hd) hd->Close();
  });
  CloseWith(del, closeDel);
  ui::MakeButton(userInfo, "DeleteDataButton", {kPanel.w - 40 - 200, 90, 180, 54}, "删除上榜数据",
                 art::ButtonStyle::Secondary, 24)
      ->AddListener([hd] {
        if (hd) hd->Open();
      });
}

}  // namespace

void AddSoundManager(eng::GameObject* parent) {
  // Built as a template so the clips are in place before the component wakes,
  // also when `parent` is already running.
  eng::Engine::Get().Instantiate(
      [](eng::GameObject& obj) {
        // Null while still being made: the music is handed over when made,
        // an effect taken when first played.
        auto* sm = obj.AddComponent<SoundManager>();
        sm->luoziAudioClip = sounds::IfMade(sounds::Sound::kLuozi);
        sm->huiziAudioClip = sounds::IfMade(sounds::Sound::kHuizi);
        sm->bgAudioClip = sounds::IfMade(sounds::Sound::kMusic);
        sm->bianshenAudioClip = sounds::IfMade(sounds::Sound::kBianshen);
        sm->clickAudioClip = sounds::IfMade(sounds::Sound::kClick);
        sm->congratulateAudioClip = sounds::IfMade(sounds::Sound::kCongratulate);
      },
      parent, parent->position(), "SoundManager");
}

void AddSettingsPanel(eng::GameObject* canvas) {
  auto* root = ui::MakeGroup(canvas, "SetController", {0, 0, kScreenW, kScreenH});
  auto* sc = root->AddComponent<SetController>();
  eng::GameObject* userInfo = MakeSetPanel(root, sc);
  // After the panel, so it stays above the backdrop and can close it again.
  sc->setButton = ui::MakeButton(root, "SetButton", {470, 10, 60, 60}, "设",
                                 art::ButtonStyle::Icon, 30);
  // Both above the set panel.
  MakeJoinUsPanel(root, sc);
  MakeDeleteDataPanel(root, userInfo);
}

}  // namespace zorvat::scenes
