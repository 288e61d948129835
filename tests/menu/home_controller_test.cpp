#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "menu/menu_fixture.h"
#include "contract/scene_names.h"

namespace zorvat::testing {
namespace {

using eng::log::Level;
using platform::AccountError;
using platform::AccountUser;

const AccountUser kAlice{"0123456789abcdef01234567", "阿丽"};

struct LoggedLine {
  Level level;
  std::string text;
  friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
};

std::vector<LoggedLine> Lines(const eng::log::Capture& cap) {
  std::vector<LoggedLine> out;
  for (auto& l : cap.lines()) out.push_back({l.level, l.text});
  return out;
}

void PrintTo(const LoggedLine& l, std::ostream* os) {
  *os << (l.level == Level::Error ? "E:" : "I:") << l.text;
}

// ---- login check at wake

TEST_F(MenuTest, WakeInitialisesTheServiceFromTheSettings) {
  Config cfg;
  cfg.accountClientId = "abcdefghij01234567";
  cfg.accountClientToken = "TokenTokenTokenTokenTokenTokenTokenToken";
  cfg.accountServerUrl = "https://accounts.example.test/api";
  SetConfig(cfg);
  OpenMenu();
  EXPECT_EQ(fake->initializeCalls, 1);
  EXPECT_EQ(fake->lastConfig.clientId, cfg.accountClientId);
  EXPECT_EQ(fake->lastConfig.clientToken, cfg.accountClientToken);
  EXPECT_EQ(fake->lastConfig.serverUrl, cfg.accountServerUrl);
  EXPECT_EQ(fake->lastConfig.region, "mainland-china");
}

TEST_F(MenuTest, NeitherViewIsShownUntilTheServiceAnswers) {
  fake->currentUser = kAlice;
  ASSERT_TRUE(app.engine().LoadSceneNow("MainPageScene"));
  EXPECT_FALSE(app.Visible(kButtons));
  EXPECT_FALSE(app.Visible(kLoginWindow));
  EXPECT_FALSE(HomeController::isLogin);
  app.Step();
  EXPECT_TRUE(app.Visible(kButtons));
}

TEST_F(MenuTest, LoggedInPlayerSeesTheButtonsWithoutAskingTheService) {
  HomeController::isLogin = true;
  HomeController::userId = "u1";
  ASSERT_TRUE(app.engine().LoadSceneNow("MainPageScene"));
  // Settled within the wake itself.
  EXPECT_TRUE(app.Visible(kButtons));
  EXPECT_FALSE(app.Visible(kLoginWindow));
  app.Step(3);
  EXPECT_EQ(fake->currentUserCalls, 0);
  EXPECT_EQ(fake->initializeCalls, 1);
  EXPECT_EQ(HomeController::userId, "u1");
}

TEST_F(MenuTest, CurrentUserIsTakenOverAtTheFirstWake) {
  fake->currentUser = kAlice;
  OpenMenu();
  EXPECT_EQ(fake->currentUserCalls, 1);
  EXPECT_TRUE(HomeController::isLogin);
  EXPECT_EQ(HomeController::userId, kAlice.objectId);
  EXPECT_EQ(HomeController::userNickName, kAlice.nickname);
  EXPECT_TRUE(app.Visible(kButtons));
  EXPECT_FALSE(app.Visible(kLoginWindow));
}

TEST_F(MenuTest, NobodyCurrentShowsTheLoginControls) {
  OpenMenu();
  EXPECT_FALSE(HomeController::isLogin);
  EXPECT_FALSE(app.Visible(kButtons));
  EXPECT_TRUE(app.Visible(kElements));
  EXPECT_FALSE(app.Visible(kUserAgreement));
  EXPECT_FALSE(app.Visible(kPrivacyPolicy));
}

TEST_F(MenuTest, ComingBackReRunsInitialisationAndTheCheck) {
  OpenMenu();
  fake->currentUser = kAlice;  // logged in elsewhere meanwhile
  app.engine().LoadScene(zorvat::scene::kNormalMode);
  app.Step();
  app.engine().LoadScene(zorvat::scene::kMainPage);
  app.Step(3);
  EXPECT_EQ(fake->initializeCalls, 2);
  EXPECT_EQ(fake->currentUserCalls, 2);
  EXPECT_TRUE(app.Visible(kButtons));
  // Logged in now: the third visit asks nobody.
  app.engine().LoadScene(zorvat::scene::kNormalMode);
  app.Step();
  app.engine().LoadScene(zorvat::scene::kMainPage);
  app.Step(3);
  EXPECT_EQ(fake->initializeCalls, 3);
  EXPECT_EQ(fake->currentUserCalls, 2);
}

TEST_F(MenuTest, AnswerArrivingAfterTheMenuWasLeftIsDropped) {
  fake->currentUser = kAlice;
  ASSERT_TRUE(app.engine().LoadSceneNow("MainPageScene"));
  ASSERT_TRUE(app.engine().LoadSceneNow("NormalModeScene"));
  eng::log::Capture cap;
  app.Step(3);
  EXPECT_FALSE(HomeController::isLogin);
  EXPECT_TRUE(cap.lines().empty());
}

TEST_F(MenuTest, FailureInsideTheCheckIsLoggedAndTheGameGoesOn) {
  fake->currentUser = kAlice;
  fake->fieldThrows = "昵称字段读取失败";
  eng::log::Capture cap;
  OpenMenu();
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, Level::Error);
  EXPECT_NE(cap.lines()[0].text.find("昵称字段读取失败"), std::string::npos);
  // The steps before the failure stand.
  EXPECT_TRUE(app.Visible(kButtons));
  EXPECT_EQ(HomeController::userId, kAlice.objectId);
  EXPECT_EQ(HomeController::userNickName, "");
  app.Step(5);
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
}

TEST_F(MenuTest, CheckThatThrowsAtOnceLeavesTheViewsAsBuilt) {
  fake->currentUserThrows = "账号服务未就绪";
  eng::log::Capture cap;
  OpenMenu();
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, Level::Error);
  EXPECT_NE(cap.lines()[0].text.find("账号服务未就绪"), std::string::npos);
  EXPECT_FALSE(app.Visible(kButtons));
  EXPECT_FALSE(app.Visible(kLoginWindow));
}

// ---- login

TEST_F(MenuTest, LoginWithACurrentUserChangesNoIdentityField) {
  OpenMenu();
  HomeController::userId = "before";
  HomeController::userNickName = "旧昵称";
  fake->currentUser = kAlice;
  eng::log::Capture cap;
  Home()->Login();
  app.Step(2);
  EXPECT_EQ(Lines(cap), (std::vector<LoggedLine>{{Level::Info, "已登录"}}));
  EXPECT_TRUE(app.Visible(kButtons));
  EXPECT_FALSE(app.Visible(kLoginWindow));
  EXPECT_FALSE(HomeController::isLogin);
  EXPECT_EQ(HomeController::userId, "before");
  EXPECT_EQ(HomeController::userNickName, "旧昵称");
  EXPECT_EQ(fake->loginCalls, 0);
}

TEST_F(MenuTest, PlatformLoginFillsTheIdentity) {
  OpenMenu();
  fake->loginUser = kAlice;
  eng::log::Capture cap;
  Home()->Login();
  EXPECT_FALSE(app.Visible(kButtons));  // nothing happens inside the call
  app.Step(3);
  EXPECT_EQ(Lines(cap), (std::vector<LoggedLine>{{Level::Info, "当前未登录"},
                                                 {Level::Info, "login sucess:" + kAlice.ToString()},
                                                 {Level::Info, kAlice.objectId},
                                                 {Level::Info, kAlice.nickname}}));
  EXPECT_TRUE(HomeController::isLogin);
  EXPECT_EQ(HomeController::userId, kAlice.objectId);
  EXPECT_EQ(HomeController::userNickName, kAlice.nickname);
  EXPECT_TRUE(app.Visible(kButtons));
  EXPECT_FALSE(app.Visible(kLoginWindow));
}

// A service's nickname is outside text: the identity, the log and so the
// settings panel and the ranking get it bounded, however it arrived.
TEST_F(MenuTest, OverlongNicknameFromTheServiceIsCutEverywhere) {
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "昵";
  const std::string cut = huge.substr(0, platform::kMaxNicknameChars * 3);
  const AccountUser big{kAlice.objectId, huge};
  auto longest = [](const eng::log::Capture& cap) {
    size_t n = 0;
    for (auto& l : cap.lines()) n = std::max(n, l.text.size());
    return n;
  };
  for (bool atWake : {true, false}) {
    SCOPED_TRACE(atWake ? "current user at wake" : "platform login");
    ResetIdentity();
    eng::log::Capture cap;
    if (atWake) {
      fake->currentUser = big;
      OpenMenu();
    } else {
      fake->currentUser.reset();
      OpenMenu();
      fake->loginUser = big;
      Home()->Login();
      app.Step(3);
    }
    EXPECT_TRUE(HomeController::isLogin);
    EXPECT_EQ(HomeController::userNickName, cut);
    EXPECT_LT(longest(cap), cut.size() + 100);
  }
  Config cfg;
  cfg.devLogin = true;
  cfg.testNickname = huge;
  SetConfig(cfg);
  ResetIdentity();
  fake->currentUser.reset();
  OpenMenu();
  Home()->Login();
  app.Step(3);
  EXPECT_EQ(HomeController::userNickName, cut);
}

TEST_F(MenuTest, DevelopmentRunSkipsThePlatformLogin) {
  Config cfg;
  cfg.devLogin = true;
  cfg.testNickname = "DevTester";
  SetConfig(cfg);
  OpenMenu();
  eng::log::Capture cap;
  Home()->Login();
  app.Step(3);
  EXPECT_EQ(fake->loginCalls, 0);
  EXPECT_EQ(Lines(cap), (std::vector<LoggedLine>{
                            {Level::Info, "当前未登录"}, {Level::Info, "889310644"}, {Level::Info, "DevTester"}}));
  EXPECT_TRUE(HomeController::isLogin);
  EXPECT_EQ(HomeController::userId, "889310644");
  EXPECT_EQ(HomeController::userNickName, "DevTester");
  EXPECT_TRUE(app.Visible(kButtons));
}

struct FailureCase {
  const char* name;
  std::optional<AccountError> loginError;
  const char* fieldThrows;
  const char* currentUserThrows;
  std::vector<LoggedLine> failureLines;  // after "当前未登录" where the query answered
  const char* userIdAfter;
  // What the terminal says: the log's lines stay there; a cancel says nothing.
  const char* terminal;
};

class LoginFailureTest : public MenuTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoginFailureTest, IsLoggedAndTheLoginWindowStays) {
  const FailureCase& c = GetParam();
  OpenMenu();
  fake->loginUser = c.loginError ? std::nullopt : std::optional(kAlice);
  fake->loginError = c.loginError;
  fake->fieldThrows = c.fieldThrows;
  fake->currentUserThrows = c.currentUserThrows;
  eng::log::Capture cap;
  std::string terminal;
  eng::log::SetTerminalSink([&terminal](const std::string& s) { terminal += s; });
  eng::log::SetStderr(true);
  Home()->Login();
  app.Step(3);
  eng::log::SetStderr(false);
  eng::log::SetTerminalSink(nullptr);
  EXPECT_EQ(terminal, c.terminal);

  std::vector<LoggedLine> expected;
  if (!*c.currentUserThrows) expected.push_back({Level::Info, "当前未登录"});
  if (*c.fieldThrows) expected.push_back({Level::Info, "login sucess:" + kAlice.ToString()});
  expected.insert(expected.end(), c.failureLines.begin(), c.failureLines.end());
  EXPECT_EQ(Lines(cap), expected);
  EXPECT_FALSE(HomeController::isLogin);
  EXPECT_EQ(HomeController::userId, c.userIdAfter);
  EXPECT_TRUE(app.Visible(kLoginWindow));
  EXPECT_FALSE(app.Visible(kButtons));

  // The player may try again.
  fake->loginError.reset();
  fake->fieldThrows.clear();
  fake->currentUserThrows.clear();
  fake->loginUser = kAlice;
  Home()->Login();
  app.Step(3);
  EXPECT_TRUE(app.Visible(kButtons));
  // A platform session left by a failed nickname read is "already logged in"
  // to the retry, which keeps the identity as it was.
  EXPECT_EQ(HomeController::isLogin, !*c.fieldThrows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailureTest,
    ::testing::Values(
        FailureCase{"Cancelled", AccountError{80002, "用户取消登录"}, "", "",
                    {{Level::Error, "用户取消登录"},
                     {Level::Error, "encounter exception:80002 message:用户取消登录"},
                     {Level::Info, "登录取消"}},
                    "", ""},
        FailureCase{"OtherAccountError", AccountError{80001, "网络不可用"}, "", "",
                    {{Level::Error, "网络不可用"}, {Level::Error, "encounter exception:80001 message:网络不可用"}},
                    "", "zorvat: the platform login failed: 网络不可用\n"},
        // The object id is read before the nickname, so it is already set.
        FailureCase{"NicknameUnreadable", std::nullopt, "no such field", "",
                    {{Level::Error, "no such field"}}, "0123456789abcdef01234567",
                    "zorvat: the platform login failed: no such field\n"},
        FailureCase{"QueryThrows", std::nullopt, "", "service offline", {{Level::Error, "service offline"}}, "",
                    "zorvat: the platform login failed: service offline\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- agreement gate

TEST_F(MenuTest, UntickedLoginStretchesTheAgreementFor02Seconds) {
  OpenMenu();
  int asked = fake->currentUserCalls;
  app.audio().Clear();
  ASSERT_TRUE(app.Tap(kLoginButton));
  std::vector<eng::GameObject*> widgets{Widget("Toggle"), Widget("BTN_UserAgreement"),
                                        Widget("BTN_ProvacyPolicy")};
  for (auto* w : widgets) {
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->localScale, (eng::Vec3{1, 1.2f, 1})) << w->name;
  }
  app.Advance(0.1f);
  for (auto* w : widgets) EXPECT_FLOAT_EQ(w->localScale.y, 1.2f) << w->name;
  app.Advance(0.15f);
  for (auto* w : widgets) EXPECT_EQ(w->localScale, (eng::Vec3{1, 1, 1})) << w->name;
  EXPECT_EQ(fake->currentUserCalls, asked);
  EXPECT_EQ(fake->loginCalls, 0);
  EXPECT_TRUE(app.audio().played().empty());
  EXPECT_TRUE(app.Visible(kElements));
}

TEST_F(MenuTest, TickingTwiceRefusesTheLoginAgain) {
  OpenMenu();
  ASSERT_NO_FATAL_FAILURE(TickAgreement());
  ASSERT_NO_FATAL_FAILURE(TickAgreement());
  EXPECT_FALSE(Home()->toggleStatus);
  int asked = fake->currentUserCalls;
  ASSERT_TRUE(app.Tap(kLoginButton));
  EXPECT_FLOAT_EQ(Widget("Toggle")->localScale.y, 1.2f);
  EXPECT_EQ(fake->currentUserCalls, asked);
}

TEST_F(MenuTest, TickedLoginGoesToTheService) {
  OpenMenu();
  fake->loginUser = kAlice;
  ASSERT_NO_FATAL_FAILURE(TickAgreement());
  EXPECT_TRUE(Home()->toggleStatus);
  ASSERT_TRUE(app.Tap(kLoginButton));
  app.Step(3);
  EXPECT_FLOAT_EQ(Widget("Toggle")->localScale.y, 1.0f);
  EXPECT_EQ(fake->loginCalls, 1);
  EXPECT_TRUE(HomeController::isLogin);
  EXPECT_TRUE(app.Visible(kButtons));
}

// ---- the two texts

TEST_F(MenuTest, TextViewsReplaceEachOtherAndCloseReturnsToTheControls) {
  OpenMenu();
  struct Step {
    const char* tap;  // path below the login window
    bool elements, agreement, privacy;
  };
  const Step steps[] = {
      {"LoginElements/BTN_UserAgreement", false, true, false},
      {"SV_UserAgreement/BTN_Close", true, false, false},
      {"LoginElements/BTN_ProvacyPolicy", false, false, true},
      {"SV_ProvacyPolicy/BTN_Close", true, false, false},
  };
  for (const Step& s : steps) {
    std::string path = std::string(kLoginWindow) + "/" + s.tap;
    eng::GameObject* w = app.Find(path);
    if (!w) {  // the close button may sit deeper inside the view
      std::string view = std::string(kLoginWindow) + "/" + std::string(s.tap).substr(0, std::string(s.tap).find('/'));
      w = FindDeep(app.Find(view), "BTN_Close");
    }
    ASSERT_TRUE(app.Tap(w)) << s.tap;
    EXPECT_EQ(app.Visible(kElements), s.elements) << s.tap;
    EXPECT_EQ(app.Visible(kUserAgreement), s.agreement) << s.tap;
    EXPECT_EQ(app.Visible(kPrivacyPolicy), s.privacy) << s.tap;
  }
  // Privacy over the open agreement replaces it (no button reachable then, so
  // through the operations the scene binds).
  Home()->ClickUserAgreement();
  Home()->ClickProvacyPolicy();
  EXPECT_FALSE(app.Visible(kUserAgreement));
  EXPECT_TRUE(app.Visible(kPrivacyPolicy));
  EXPECT_FALSE(app.Visible(kElements));
  Home()->ClickCloseBtn();
  EXPECT_TRUE(app.Visible(kElements));
  EXPECT_FALSE(app.Visible(kUserAgreement));
  EXPECT_FALSE(app.Visible(kPrivacyPolicy));
}

TEST_F(MenuTest, TextsCoverWhatTheGameKeeps) {
  OpenMenu();
  struct Expect {
    const char* view;
    std::vector<const char*> words;
  };
  const Expect texts[] = {
      {"SV_UserAgreement", {"用户协议", "排行榜", "奖励视频"}},
      {"SV_ProvacyPolicy", {"隐私政策", "最高分", "成就", "未下完的对局", "继续上局", "日志", "用户标识", "昵称", "分数", "时间", "删除"}},
  };
  for (const Expect& e : texts) {
    std::string all;
    std::function<void(eng::GameObject*)> collect = [&](eng::GameObject* o) {
      if (auto* l = o->GetComponent<eng::Label>()) all += l->text + "\n";
      for (auto& c : o->children()) collect(c.get());
    };
    collect(app.Find(std::string(kLoginWindow) + "/" + e.view));
    for (const char* w : e.words) EXPECT_NE(all.find(w), std::string::npos) << e.view << " lacks " << w;
  }
}

// ---- navigation

struct NavCase {
  const char* button;
  const char* scene;
};

class MenuNavigationTest : public MenuTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(MenuNavigationTest, ButtonLoadsItsScene) {
  fake->currentUser = kAlice;
  OpenMenu();
  ASSERT_TRUE(app.Tap(std::string(kButtons) + "/" + GetParam().button));
  EXPECT_EQ(app.engine().currentScene(), GetParam().scene);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuNavigationTest,
                         ::testing::Values(NavCase{"BTN_Mode1", "NormalModeScene"},
                                           NavCase{"BTN_Mode2", "ChessModeScene"},
                                           NavCase{"BTN_Mode3", "EndlessModeScene"},
                                           NavCase{"BTN_Achievement", "AchievementScene"}),
                         [](const auto& info) { return std::string(info.param.button).substr(4); });

TEST_F(MenuTest, MenuPlaysMusicAndItsButtonsTick) {
  fake->currentUser = kAlice;
  OpenMenu();
  auto played = app.audio().played();
  EXPECT_NE(std::find(played.begin(), played.end(), "bgmusic"), played.end());
  app.audio().Clear();
  ASSERT_TRUE(app.Tap(std::string(kButtons) + "/BTN_Mode2"));
  EXPECT_EQ(app.audio().played(), (std::vector<std::string>{"click"}));
}

TEST_F(MenuTest, MissingRankingSceneIsLoggedAndTheMenuStays) {
  fake->currentUser = kAlice;
  OpenMenu();
  eng::log::Capture cap;
  ASSERT_TRUE(app.Tap(std::string(kButtons) + "/BTN_RankingList"));
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
  EXPECT_TRUE(cap.Contains("RankingListScene"));
  EXPECT_TRUE(app.Visible(kButtons));
}

TEST_F(MenuTest, ExitButtonQuitsAndBackDoesNothing) {
  fake->currentUser = kAlice;
  OpenMenu();
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
  EXPECT_FALSE(app.engine().quitRequested());
  ASSERT_TRUE(app.Tap(std::string(kButtons) + "/BTN_Exit"));
  EXPECT_TRUE(app.engine().quitRequested());
}

// Every start path asks for the remembered login, not only the menu.
TEST_F(MenuTest, ARememberedLoginIsTakenWhateverTheFirstScene) {
  struct Case {
    const char* name;
    std::optional<platform::AccountUser> remembered;
    std::string throws;
    bool loggedIn;
  } cases[] = {
      {"remembered", platform::AccountUser{"u7", "第七位\t主公"}, "", true},
      {"none", std::nullopt, "", false},
      {"the service fails", std::nullopt, "账号服务出错", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetIdentity();
    fake->currentUser = c.remembered;
    fake->currentUserThrows = c.throws;
    ASSERT_TRUE(app.Load("AchievementScene"));  // any scene but the menu
    const int asked = fake->currentUserCalls;
    RecallRememberedLogin();
    EXPECT_EQ(fake->currentUserCalls, asked + 1);
    EXPECT_EQ(LoginIdentity::recalling, c.throws.empty()) << "waited for until the answer";
    app.Step(2);
    EXPECT_FALSE(LoginIdentity::recalling);
    EXPECT_EQ(LoginIdentity::isLogin, c.loggedIn);
    EXPECT_EQ(LoginIdentity::userId, c.loggedIn ? "u7" : "");
    if (c.loggedIn) { EXPECT_EQ(LoginIdentity::userNickName, "第七位\t主公"); }
  }
}

}  // namespace
}  // namespace zorvat::testing
