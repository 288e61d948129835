#pragma once
#include <functional>

#include "engine/engine.h"
#include "engine/ui.h"

namespace zorvat {

// The settings panel: four stored switches, user lines, log-out, join-us.
class SetController : public eng::Component {
 public:
  static eng::Handle<SetController> Instance;
  static SetController* Get() { return Instance.get(); }

  eng::Handle<eng::Button> setButton;
  eng::Handle<eng::Button> closeButton;
  eng::Handle<eng::Button> bgMusicSwitchOnButton;
  eng::Handle<eng::Button> bgMusicSwitchOffButton;
  eng::Handle<eng::Button> soundEffectSwitchOnButton;
  eng::Handle<eng::Button> soundEffectSwitchOffButton;
  eng::Handle<eng::Button> scorePanelSwitchOnButton;
  eng::Handle<eng::Button> scorePanelSwitchOffButton;
  eng::Handle<eng::Button> tucaoPanelSwitchOnButton;
  eng::Handle<eng::Button> tucaoPanelSwitchOffButton;
  eng::Handle<eng::Label> userIdText;
  eng::Handle<eng::Label> userNickNameText;
  eng::ObjectHandle userInfo;
  eng::ObjectHandle joinUsPanel;
  // Told whenever the user lines are shown or hidden, so the scene can lay
  // the panel out without a hole where they were.
  std::function<void(bool shown)> onUserInfoShown;

  bool isOpenSoundEffect = true;
  bool isOpenScorePanel = true;
  bool isOpenTucaoPanel = true;

  void Awake() override;
  void Start() override;

  void InitSetButton();
  void InitCloseButton();
  void OpenOrCloseSetPanel();
  void InitBGMusicAndButton();
  void OpenOrCloseBGMusic();
  void InitSoundEffectAndButton();
  void OpenOrCloseSoundEffect();
  void InitScorePanelAndButton();
  void InitScorePanel();
  void OpenOrCloseScorePanel();
  void InitTucaoPanelAndButton();
  void InitTucaoPanel();
  void OpenOrCloseTucaoPanel();
  void InitUserInfo();
  void Logout();
  void ClickJoinUs();
  void CloseJoinUs();

  bool isOpenBGMusicValue() const { return isOpenBGMusic; }
  bool isSetPanelOpenValue() const { return isSetPanelOpen; }

 private:
  // One row per stored switch; the four pairs of operations above read it.
  struct Switch;
  static const Switch kSwitches[4];
  void ReadSwitch(const Switch& s);
  void WireSwitch(const Switch& s);
  void FlipSwitch(const Switch& s);
  void ShowUserInfo(bool shown);

  bool isSetPanelOpen = false;
  bool isOpenBGMusic = true;
};

}  // namespace zorvat
