#pragma once
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/identity.h"
#include "platform/account.h"

namespace zorvat {

// An https address on this machine (127.0.0.1 or localhost, any port): the
// local stand-in of the cloud service, the only one a development identity
// may reach.
bool IsLocalCloudHost(const std::string& url);

// Asks the account service for the login it remembers (on the desktop,
// account.json) and takes it as the run's identity. The app calls it on
// every start, whatever the first scene; LoginIdentity::recalling is true
// until the answer is in.
void RecallRememberedLogin();

// The main menu: the agreement gate, the log-in and the scene buttons. The
// login identity is inherited, so HomeController::isLogin and
// LoginIdentity::isLogin are the same variable.
class HomeController : public LoginIdentity, public eng::Component {
 public:
  static constexpr const char* kTestUserId = "889310644";

  eng::Handle<eng::Button> mode1Button;
  eng::Handle<eng::Button> mode2Button;
  eng::Handle<eng::Button> mode3Button;
  eng::Handle<eng::Button> achivementButton;
  eng::Handle<eng::Button> dailyButton;    // 每日一局
  eng::Handle<eng::Button> recordsButton;  // 棋谱
  eng::Handle<eng::Button> statsButton;    // 战绩
  eng::Handle<eng::Button> exitButton;
  bool toggleStatus = false;
  eng::ObjectHandle buttions;
  eng::ObjectHandle loginWindow;

  void Awake() override;

  void ClickLogin();
  void ResumeToggleScale();
  void ClickChangeToggleStatus();
  void ClickUserAgreement();
  void ClickProvacyPolicy();
  void ClickCloseBtn();
  void ChangeToMode1();
  void ChangeToMode2();
  void ChangeToMode3();
  void ChangeToAchivement();
  void ChangeToRankList();
  void Exit();

  void InitUserInfo();
  void Login();

 private:
  void ShowLoggedIn();
  void ShowLoggedOut();
  void SetAgreementScale(float y);
  void SetLoginSubView(bool controls, bool agreement, bool privacy);
  // Steps after the platform login (or the development shortcut).
  void FinishLogin(const platform::AccountUser* user);
};

}  // namespace zorvat
