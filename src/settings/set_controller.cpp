/*
 * Runs the settings panel: opens and closes it, keeps four on/off switches in the preferences and
 * shows who is logged in. Each switch is a row of kSwitches, so one set of read, wire and flip
 * methods serves all four. Start reads the stored values into flags and button pairs and attaches
 * the presses; a press then goes through the row's toggle to FlipSwitch, which brings buttons,
 * store, panel and flag into line. The scene has to fill in the button handles before Start,
 * because a button missing then gets no listener.
 */
#include "settings/set_controller.h"

#include "platform/identity.h"
#include "platform/account.h"
#include "settings/sound_manager.h"
#include "contract/child_paths.h"
#include "contract/pref_keys.h"

namespace zorvat {

eng::Handle<SetController> SetController::Instance;

namespace {

eng::Prefs& Store() { return eng::Engine::Get().prefs(); }

// Absent or 0 is on; -1 is written for off and any other value reads as off.
bool StoredSwitch(const char* key) { return Store().GetInt(key, 0) == 0; }
void WriteSwitch(const char* key, bool on) { Store().SetInt(key, on ? 0 : -1); }

// The music follows its switch at once.
void FollowMusic(bool wasOn) {
  // wasOn is the state before the press, so true means the music is now going off. With no manager
  // registered just the stored value changes, and a manager that wakes later reads it for itself.
  if (auto* sm = SoundManager::Instance()) {
    if (wasOn)
      sm->StopBGMusic();
    else
      sm->PlayBGMusic();
  }
}

// A reference the scene failed to supply is skipped rather than dereferenced.
void Show(eng::GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}
template <class T>
void Show(const eng::Handle<T>& h, bool on) {
  if (T* c = h.get()) c->gameObject()->SetActive(on);
}
void Show(const eng::ObjectHandle& h, bool on) { Show(h.get(), on); }

void ShowPair(const eng::Handle<eng::Button>& onButton, const eng::Handle<eng::Button>& offButton,
              bool on) {
  Show(onButton, on);
  Show(offButton, !on);
}

template <class F>
void Wire(const eng::Handle<eng::Button>& button, SetController* self, F toggle) {
  if (auto* b = button.get()) {
    // The listener keeps a handle, not self, and looks the controller up at each press; when that
    // yields null the press does nothing.
    b->AddListener([h = eng::Handle<SetController>(self), toggle] {
      if (auto* sc = h.get()) (sc->*toggle)();
    });
  }
}

// Outside text on one line of its label, shortened with "…" where it is too long.
void SetOneLine(const eng::Handle<eng::Label>& label, const std::string& text) {
  eng::Label* l = label.get();
  if (!l) return;
  auto* rt = l->gameObject()->GetComponent<eng::RectTransform>();
  l->wrap = false;
  // The width comes from the label's own rectangle and the size and weight from its font settings,
  // so those must be set before the text is. With no RectTransform there is no width to fit, and
  // the text goes in whole.
  l->text = rt ? eng::FitOneLine(text, l->fontSize, rt->rect.w, l->bold, eng::Engine::Get().textMetrics()) : text;
}

}  // namespace

// Holds pointers to members rather than values, so one constant table serves whichever controller
// applies it with this->*.
struct SetController::Switch {
  const char* key;
  bool SetController::*flag;
  eng::Handle<eng::Button> SetController::*onButton;
  eng::Handle<eng::Button> SetController::*offButton;
  void (SetController::*toggle)();  // what both buttons call
  const char* panel;                // a sibling shown while on, or null
  void (*afterWrite)(bool wasOn);   // or null
};

// The order is fixed: the Init and OpenOrClose methods pick rows by index, 0 music, 1 effects, 2
// score panel, 3 tucao panel. Moving a row means changing those indexes too.
const SetController::Switch SetController::kSwitches[4] = {
    {prefkey::kBGMusicSwitch, &SetController::isOpenBGMusic, &SetController::bgMusicSwitchOnButton,
     &SetController::bgMusicSwitchOffButton, &SetController::OpenOrCloseBGMusic, nullptr, FollowMusic},
    {prefkey::kSoundEffectSwitch, &SetController::isOpenSoundEffect, &SetController::soundEffectSwitchOnButton,
     &SetController::soundEffectSwitchOffButton, &SetController::OpenOrCloseSoundEffect, nullptr, nullptr},
    {prefkey::kScorePanelSwitch, &SetController::isOpenScorePanel, &SetController::scorePanelSwitchOnButton,
     &SetController::scorePanelSwitchOffButton, &SetController::OpenOrCloseScorePanel, child::kScorePanel, nullptr},
    {prefkey::kTucaoPanelSwitch, &SetController::isOpenTucaoPanel, &SetController::tucaoPanelSwitchOnButton,
     &SetController::tucaoPanelSwitchOffButton, &SetController::OpenOrCloseTucaoPanel, child::kTucaoPanel, nullptr},
};

// Does not call afterWrite, so reading the music switch starts nothing here; SoundManager::Awake
// starts the music from the same stored value.
void SetController::ReadSwitch(const Switch& s) {
  this->*s.flag = StoredSwitch(s.key);
  ShowPair(this->*s.onButton, this->*s.offButton, this->*s.flag);
  if (s.panel)
    if (auto* p = gameObject()->parent()) Show(p->Find(s.panel), this->*s.flag);
}

// Both buttons get the same toggle, since the direction comes from the flag and not from the
// button pressed.
void SetController::WireSwitch(const Switch& s) {
  Wire(this->*s.onButton, this, s.toggle);
  Wire(this->*s.offButton, this, s.toggle);
}

// Works from wasOn, read once at the top, so the steps agree although the flag changes late. For a
// flag of true, the off button appears, -1 is stored, the row's panel is hidden, afterWrite
// receives true and the flag ends false.
void SetController::FlipSwitch(const Switch& s) {
  const bool wasOn = this->*s.flag;
  ShowPair(this->*s.onButton, this->*s.offButton, !wasOn);
  WriteSwitch(s.key, !wasOn);
  if (s.panel)
    if (auto* p = gameObject()->parent()) Show(p->Find(s.panel), !wasOn);
  if (s.afterWrite) s.afterWrite(wasOn);
  this->*s.flag = !wasOn;
  // After the flag: the effects' click is heard only when just switched on.
  sound::Click();
}

void SetController::Awake() { Instance = this; }

void SetController::Start() {
  InitSetButton();
  InitCloseButton();
  InitBGMusicAndButton();
  InitSoundEffectAndButton();
  InitScorePanelAndButton();
  InitTucaoPanelAndButton();
  InitUserInfo();
}

void SetController::InitSetButton() { Wire(setButton, this, &SetController::OpenOrCloseSetPanel); }

void SetController::InitCloseButton() {
  Wire(closeButton, this, &SetController::OpenOrCloseSetPanel);
}

// Serves the set button and the close button alike: isSetPanelOpen starts false, so the first
// press opens the panel and the next one closes it.
void SetController::OpenOrCloseSetPanel() {
  sound::Click();
  Show(gameObject()->Find(child::kSetPanel), !isSetPanelOpen);
  isSetPanelOpen = !isSetPanelOpen;
}

void SetController::InitBGMusicAndButton() {
  ReadSwitch(kSwitches[0]);
  WireSwitch(kSwitches[0]);
}
void SetController::OpenOrCloseBGMusic() { FlipSwitch(kSwitches[0]); }

void SetController::InitSoundEffectAndButton() {
  ReadSwitch(kSwitches[1]);
  WireSwitch(kSwitches[1]);
}
void SetController::OpenOrCloseSoundEffect() { FlipSwitch(kSwitches[1]); }

void SetController::InitScorePanelAndButton() {
  InitScorePanel();
  WireSwitch(kSwitches[2]);
}
void SetController::InitScorePanel() { ReadSwitch(kSwitches[2]); }
void SetController::OpenOrCloseScorePanel() { FlipSwitch(kSwitches[2]); }

void SetController::InitTucaoPanelAndButton() {
  InitTucaoPanel();
  WireSwitch(kSwitches[3]);
}
void SetController::InitTucaoPanel() { ReadSwitch(kSwitches[3]); }
void SetController::OpenOrCloseTucaoPanel() { FlipSwitch(kSwitches[3]); }

// Uses the identity as it stands at the call; a login made later needs another call to reach the
// labels.
void SetController::InitUserInfo() {
  if (!LoginIdentity::isLogin) {
    ShowUserInfo(false);
    return;
  }
  ShowUserInfo(true);
  SetOneLine(userIdText, "用户Id：" + LoginIdentity::userId);
  SetOneLine(userNickNameText, "用户昵称：" + LoginIdentity::userNickName);
}

void SetController::Logout() {
  LoginIdentity::isLogin = false;
  LoginIdentity::userId.clear();
  LoginIdentity::userNickName.clear();
  ShowUserInfo(false);
  // Not awaited: our own identity is cleared whatever the service answers.
  if (auto* accounts = platform::Accounts()) accounts->Logout();
}

// The callback runs even when userInfo is missing. It has to be set before Start to hear of the
// first state.
void SetController::ShowUserInfo(bool shown) {
  Show(userInfo, shown);
  if (onUserInfoShown) onUserInfoShown(shown);
}

void SetController::ClickJoinUs() { Show(joinUsPanel, true); }

void SetController::CloseJoinUs() { Show(joinUsPanel, false); }

}  // namespace zorvat
