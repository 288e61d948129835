#include "settings/set_controller.h"

#include "menu/identity.h"
#include "platform/account.h"
#include "settings/sound_manager.h"

namespace zorvat {

eng::Handle<SetController> SetController::Instance;

namespace {

constexpr const char* kBGMusicKey = "BGMusicSwitch";
constexpr const char* kSoundEffectKey = "SoundEffectSwitch";
constexpr const char* kScorePanelKey = "ScorePanelSwitch";
constexpr const char* kTucaoPanelKey = "TucaoPanelSwitch";

eng::Prefs& Store() { return eng::Engine::Get().prefs(); }

// Absent or 0 is on; -1 is written for off and any other value reads as off.
bool ReadSwitch(const char* key) { return Store().GetInt(key, 0) == 0; }
void WriteSwitch(const char* key, bool on) { Store().SetInt(key, on ? 0 : -1); }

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
  l->text = rt ? eng::FitOneLine(text, l->fontSize, rt->rect.w, l->bold, eng::Engine::Get().textMetrics()) : text;
}

}  // namespace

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

void SetController::OpenOrCloseSetPanel() {
  sound::Click();
  Show(gameObject()->Find("SetPanel"), !isSetPanelOpen);
  isSetPanelOpen = !isSetPanelOpen;
}

void SetController::InitBGMusicAndButton() {
  isOpenBGMusic = ReadSwitch(kBGMusicKey);
  ShowPair(bgMusicSwitchOnButton, bgMusicSwitchOffButton, isOpenBGMusic);
  Wire(bgMusicSwitchOnButton, this, &SetController::OpenOrCloseBGMusic);
  Wire(bgMusicSwitchOffButton, this, &SetController::OpenOrCloseBGMusic);
}

void SetController::OpenOrCloseBGMusic() {
  const bool wasOn = isOpenBGMusic;
  ShowPair(bgMusicSwitchOnButton, bgMusicSwitchOffButton, !wasOn);
  WriteSwitch(kBGMusicKey, !wasOn);
  if (auto* sm = SoundManager::Instance()) {
    if (wasOn)
      sm->StopBGMusic();
    else
      sm->PlayBGMusic();
  }
  isOpenBGMusic = !wasOn;
  sound::Click();
}

void SetController::InitSoundEffectAndButton() {
  isOpenSoundEffect = ReadSwitch(kSoundEffectKey);
  ShowPair(soundEffectSwitchOnButton, soundEffectSwitchOffButton, isOpenSoundEffect);
  Wire(soundEffectSwitchOnButton, this, &SetController::OpenOrCloseSoundEffect);
  Wire(soundEffectSwitchOffButton, this, &SetController::OpenOrCloseSoundEffect);
}

void SetController::OpenOrCloseSoundEffect() {
  const bool wasOn = isOpenSoundEffect;
  ShowPair(soundEffectSwitchOnButton, soundEffectSwitchOffButton, !wasOn);
  WriteSwitch(kSoundEffectKey, !wasOn);
  isOpenSoundEffect = !wasOn;
  // Heard only when the effects have just been switched on.
  sound::Click();
}

void SetController::InitScorePanelAndButton() {
  InitScorePanel();
  Wire(scorePanelSwitchOnButton, this, &SetController::OpenOrCloseScorePanel);
  Wire(scorePanelSwitchOffButton, this, &SetController::OpenOrCloseScorePanel);
}

void SetController::InitScorePanel() {
  isOpenScorePanel = ReadSwitch(kScorePanelKey);
  ShowPair(scorePanelSwitchOnButton, scorePanelSwitchOffButton, isOpenScorePanel);
  if (auto* p = gameObject()->parent()) Show(p->Find("ScorePanel"), isOpenScorePanel);
}

void SetController::OpenOrCloseScorePanel() {
  const bool wasOn = isOpenScorePanel;
  ShowPair(scorePanelSwitchOnButton, scorePanelSwitchOffButton, !wasOn);
  WriteSwitch(kScorePanelKey, !wasOn);
  if (auto* p = gameObject()->parent()) Show(p->Find("ScorePanel"), !wasOn);
  isOpenScorePanel = !wasOn;
  sound::Click();
}

void SetController::InitTucaoPanelAndButton() {
  InitTucaoPanel();
  Wire(tucaoPanelSwitchOnButton, this, &SetController::OpenOrCloseTucaoPanel);
  Wire(tucaoPanelSwitchOffButton, this, &SetController::OpenOrCloseTucaoPanel);
}

void SetController::InitTucaoPanel() {
  isOpenTucaoPanel = ReadSwitch(kTucaoPanelKey);
  ShowPair(tucaoPanelSwitchOnButton, tucaoPanelSwitchOffButton, isOpenTucaoPanel);
  if (auto* p = gameObject()->parent()) Show(p->Find("TucaoPanel"), isOpenTucaoPanel);
}

void SetController::OpenOrCloseTucaoPanel() {
  const bool wasOn = isOpenTucaoPanel;
  ShowPair(tucaoPanelSwitchOnButton, tucaoPanelSwitchOffButton, !wasOn);
  WriteSwitch(kTucaoPanelKey, !wasOn);
  if (auto* p = gameObject()->parent()) Show(p->Find("TucaoPanel"), !wasOn);
  isOpenTucaoPanel = !wasOn;
  sound::Click();
}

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

void SetController::ShowUserInfo(bool shown) {
  Show(userInfo, shown);
  if (onUserInfoShown) onUserInfoShown(shown);
}

void SetController::ClickJoinUs() { Show(joinUsPanel, true); }

void SetController::CloseJoinUs() { Show(joinUsPanel, false); }

}  // namespace zorvat
