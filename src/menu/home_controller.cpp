/*
 * Runs the main menu: it binds the buttons to scene changes, shows either the login window or the
 * scene buttons, and fills the shared LoginIdentity fields. Awake sets up the account service and
 * then asks it for the current user. A click on login first passes the agreement toggle, asks for
 * the current user again, and goes on to the development identity or the platform login, both
 * ending in FinishLogin. The menu's account callbacks hold a handle to it and check that handle
 * first, since the answer may come after the scene is gone, and they carry their own exception
 * guard.
 */
#include "menu/home_controller.h"

#include <exception>

#include "engine/log.h"
#include "platform/config.h"
#include "contract/scene_names.h"

namespace zorvat {
namespace {

constexpr const char* kAgreementWidgets[] = {"Toggle", "BTN_UserAgreement", "BTN_ProvacyPolicy"};

void SetShown(const eng::ObjectHandle& h, bool on) {
  if (auto* o = h.get()) o->SetActive(on);
}

// Runs `f`; a failure is written to the log instead of reaching the frame loop.
template <class F>
void LogUnhandled(const char* where, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    eng::log::Error(std::string(where) + " 未处理的异常：" + e.what());
  } catch (...) {
    eng::log::Error(std::string(where) + " 未处理的异常");
  }
}

// Empty text is refused separately, because find_first_not_of gives npos for it as well; this is
// what turns down an address ending in a bare colon.
bool IsDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Throws instead of returning null, so callers need a guard around them; here that is
// LogUnhandled, Guarded or the try block in RecallRememberedLogin.
platform::AccountService& Service() {
  if (auto* s = platform::Accounts()) return *s;
  throw std::runtime_error("账号服务不可用");
}

void InitAccountService() {
  const Config& cfg = GetConfig();
  platform::AccountConfig account;
  account.clientId = cfg.accountClientId;
  account.clientToken = cfg.accountClientToken;
  account.serverUrl = cfg.accountServerUrl;
  account.region = "mainland-china";
  Service().Initialize(account);
}

void TakeUser(const platform::AccountUser& user) {
  LoginIdentity::isLogin = true;
  LoginIdentity::userId = Service().ObjectId(user);
  LoginIdentity::userNickName = platform::BoundedNickname(Service().Field(user, "nickname"));
}

}  // namespace

void RecallRememberedLogin() {
  try {
    InitAccountService();
    // Raised before the request, so that an answer delivered during the call itself is not
    // overwritten by a late true.
    LoginIdentity::recalling = true;
    Service().GetCurrentUser([](std::optional<platform::AccountUser> user) {
      LoginIdentity::recalling = false;
      LogUnhandled("RecallRememberedLogin", [&] {
        // A login completed while this answer was pending wins; the remembered user is then
        // ignored.
        if (user && !LoginIdentity::isLogin) TakeUser(*user);
      });
    });
  } catch (const std::exception& e) {
    // If the setup or the request throws, the callback may not run. DailyMap holds back its
    // loading while this flag is up, so it has to fall here too.
    LoginIdentity::recalling = false;
    eng::log::Error(std::string("RecallRememberedLogin 未处理的异常：") + e.what());
  }
}

// A matching prefix is not enough, so what follows the host decides: nothing, a slash or a port.
// For localhost followed by ":8443/api" the port becomes "8443" and the result is true; followed
// by ":80x" it becomes "80x" and the result is false. The comparison is case-sensitive and plain
// http does not match.
bool IsLocalCloudHost(const std::string& url) {
  for (const std::string host : {"https://127.0.0.1", "https://localhost"}) {
    if (url.compare(0, host.size(), host) != 0) continue;
    std::string rest = url.substr(host.size());
    if (rest.empty()) return true;
    if (rest[0] == '/') return true;
    if (rest[0] != ':') return false;  // e.g. localhost.example.com or 127.0.0.1@elsewhere
    rest.erase(0, 1);
    const std::string port = rest.substr(0, rest.find('/'));
    return IsDigits(port) && port.size() <= 5;
  }
  return false;
}

void HomeController::Awake() {
  if (auto* b = mode1Button.get()) b->AddListener([this] { ChangeToMode1(); });
  if (auto* b = mode2Button.get()) b->AddListener([this] { ChangeToMode2(); });
  if (auto* b = mode3Button.get()) b->AddListener([this] { ChangeToMode3(); });
  if (auto* b = achivementButton.get()) b->AddListener([this] { ChangeToAchivement(); });
  const std::pair<eng::Button*, const char*> screens[] = {
      {dailyButton.get(), scene::kDaily}, {recordsButton.get(), scene::kRecords}, {statsButton.get(), scene::kStats}};
  for (auto [b, name] : screens)
    if (b) b->AddListener([scene = name] { eng::Engine::Get().LoadScene(scene); });
  if (auto* b = exitButton.get()) b->AddListener([] { eng::Engine::Get().Quit(); });

  // A failed setup is logged and Awake goes on, so the buttons bound above keep working and
  // InitUserInfo still gets its try.
  LogUnhandled("InitAccountService", [&] { InitAccountService(); });

  InitUserInfo();
}

// ---- views

void HomeController::ShowLoggedIn() {
  SetShown(buttions, true);
  SetShown(loginWindow, false);
}

void HomeController::ShowLoggedOut() {
  SetShown(buttions, false);
  SetShown(loginWindow, true);
}

void HomeController::SetAgreementScale(float y) {
  eng::GameObject* lw = loginWindow.get();
  for (const char* name : kAgreementWidgets) {
    eng::GameObject* w = lw ? lw->Find(std::string("LoginElements/") + name) : nullptr;
    if (!w) {
      eng::log::Error(std::string("登录窗口缺少控件：") + name);
      continue;
    }
    w->localScale = {1, y, 1};
  }
}

void HomeController::SetLoginSubView(bool controls, bool agreement, bool privacy) {
  eng::GameObject* lw = loginWindow.get();
  if (!lw) return;
  // The three click handlers below each turn on one view and turn off the other two; a child that
  // is not found is skipped silently.
  const std::pair<const char*, bool> views[] = {
      {"LoginElements", controls}, {"SV_UserAgreement", agreement}, {"SV_ProvacyPolicy", privacy}};
  for (auto& [name, on] : views)
    if (auto* o = lw->Find(name)) o->SetActive(on);
}

// ---- agreement gate and text views

void HomeController::ClickLogin() {
  // Without the agreement ticked no login starts: the agreement widgets grow to 1.2 of their
  // height and fall back to 1.0 after 0.2 seconds.
  if (toggleStatus) {
    Login();
    return;
  }
  SetAgreementScale(1.2f);
  eng::Engine::Get().Invoke(this, 0.2f, [this] { ResumeToggleScale(); });
}

void HomeController::ResumeToggleScale() { SetAgreementScale(1.0f); }

void HomeController::ClickChangeToggleStatus() { toggleStatus = !toggleStatus; }

void HomeController::ClickUserAgreement() { SetLoginSubView(false, true, false); }
void HomeController::ClickProvacyPolicy() { SetLoginSubView(false, false, true); }
void HomeController::ClickCloseBtn() { SetLoginSubView(true, false, false); }

// ---- navigation

void HomeController::ChangeToMode1() { eng::Engine::Get().LoadScene(scene::kNormalMode); }
void HomeController::ChangeToMode2() { eng::Engine::Get().LoadScene(scene::kChessMode); }
void HomeController::ChangeToMode3() { eng::Engine::Get().LoadScene(scene::kEndlessMode); }
void HomeController::ChangeToAchivement() { eng::Engine::Get().LoadScene(scene::kAchievement); }
void HomeController::ChangeToRankList() { eng::Engine::Get().LoadScene(scene::kRankingList); }
void HomeController::Exit() { eng::Engine::Get().Quit(); }

// ---- login check and login

void HomeController::InitUserInfo() {
  if (isLogin) {
    ShowLoggedIn();
    return;
  }
  eng::Handle<HomeController> self(this);
  LogUnhandled("InitUserInfo", [&] {
    Service().GetCurrentUser([self](std::optional<platform::AccountUser> user) {
      HomeController* h = self.get();
      if (!h) return;  // the menu was left before the answer came
      // The outer guard covers just the making of the request; if the answer comes in a later
      // frame that guard is gone, so the callback needs its own.
      LogUnhandled("InitUserInfo", [&] {
        if (!user) {
          h->ShowLoggedOut();
          return;
        }
        h->ShowLoggedIn();
        TakeUser(*user);
      });
    });
  });
}

namespace {

// The log keeps its lines as they are; the terminal gets one line in plain
// words, and none for a player who cancelled.
void LogLoginFailure(const std::string& message, const std::optional<platform::AccountError>& err) {
  using eng::log::Terminal;
  eng::log::Error(message, Terminal::kVerbose);
  const bool cancelled = err && err->code == platform::kCodeUserCancelled;
  if (!cancelled) eng::log::Tell("the platform login failed: " + message);
  if (!err) return;
  eng::log::Error("encounter exception:" + std::to_string(err->code) + " message:" + err->message, Terminal::kVerbose);
  if (cancelled) eng::log::Info("登录取消");
}

// The failure guard around every step of the login.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const platform::AccountException& e) {
    // Caught ahead of std::exception because it carries the service's error, whose code tells a
    // cancelled login from a real failure.
    LogLoginFailure(e.what(), e.error);
  } catch (const std::exception& e) {
    LogLoginFailure(e.what(), std::nullopt);
  } catch (...) {
    LogLoginFailure("未知错误", std::nullopt);
  }
}

}  // namespace

void HomeController::Login() {
  eng::Handle<HomeController> self(this);
  Guarded([&] {
    Service().GetCurrentUser([self](std::optional<platform::AccountUser> current) {
      HomeController* h = self.get();
      if (!h) return;
      Guarded([&] {
        if (current) {
          eng::log::Info("已登录");
          h->ShowLoggedIn();
          return;
        }
        eng::log::Info("当前未登录");
        if (GetConfig().devLogin) {
          // The shared test id must never write to or delete from a real ranking.
          if (!IsLocalCloudHost(GetConfig().cloudApiHost)) {
            eng::log::Error("开发登录已拒绝：cloudApiHost 不是本机的模拟云服务（https://127.0.0.1 或 https://localhost）");
            return;
          }
          userId = kTestUserId;
          userNickName = platform::BoundedNickname(GetConfig().testNickname);
          h->FinishLogin(nullptr);
          return;
        }
        Service().LoginWithPlatformAccount(
            [self](std::optional<platform::AccountUser> user, std::optional<platform::AccountError> err) {
              HomeController* h = self.get();
              if (!h) return;
              Guarded([&] {
                // Thrown so that Guarded logs it with its code; FinishLogin is then not reached
                // and the login window stays as it was.
                if (err) throw platform::AccountException(*err);
                if (!user) throw std::runtime_error("平台登录没有返回用户");
                h->FinishLogin(&*user);
              });
            });
      });
    });
  });
}

// `user` is read only during the call. It may be null, in which case the id and nickname must
// already be filled in, as the development branch of Login does.
void HomeController::FinishLogin(const platform::AccountUser* user) {
  if (user) {
    // The service's nickname is outside text: cut before it is shown or logged.
    eng::log::Info("login sucess:" +
                   platform::AccountUser{user->objectId, platform::BoundedNickname(user->nickname)}.ToString());
    userId = Service().ObjectId(*user);
    userNickName = platform::BoundedNickname(Service().Field(*user, "nickname"));
  }
  // Set after the id and nickname have been read, so an exception from the service leaves the flag
  // untouched.
  isLogin = true;
  eng::log::Info(userId);
  eng::log::Info(userNickName);
  ShowLoggedIn();
}

}  // namespace zorvat
