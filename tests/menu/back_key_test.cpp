// The back key on the main menu closes what is open, as its own close control does.
#include "menu/menu_fixture.h"
#include "platform/account_desktop.h"

namespace zorvat::testing {
namespace {

TEST_F(MenuTest, BackClosesEitherTextViewWithItsClick) {
  OpenMenu();
  for (auto open : {&HomeController::ClickUserAgreement, &HomeController::ClickProvacyPolicy}) {
    (Home()->*open)();
    app.audio().Clear();
    app.engine().PressBack();
    app.Step();
    EXPECT_TRUE(app.Visible(kElements));
    EXPECT_FALSE(app.Visible(kUserAgreement));
    EXPECT_FALSE(app.Visible(kPrivacyPolicy));
    EXPECT_EQ(app.audio().played(), (std::vector<std::string>{"click"}));
  }
  // Nothing open: the menu stays and nothing sounds.
  app.audio().Clear();
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
  EXPECT_TRUE(app.Visible(kElements));
  EXPECT_TRUE(app.audio().played().empty());
}

TEST_F(MenuTest, BackOnTheAccountSheetCancelsTheLogin) {
  Config cfg;
  cfg.nickname = "桌面玩家";
  platform::SetAccounts(platform::MakeDesktopAccountService(cfg));  // memory only
  OpenMenu();
  TickAgreement();
  ASSERT_TRUE(app.Tap(kLoginButton));
  app.Step(2);
  ASSERT_TRUE(app.Visible(platform::kAuthOverlayName));

  eng::log::Capture cap;
  app.engine().PressBack();
  app.Step(3);
  EXPECT_EQ(app.Find(platform::kAuthOverlayName), nullptr);
  EXPECT_TRUE(cap.Contains("登录取消"));
  EXPECT_FALSE(LoginIdentity::isLogin);
  EXPECT_TRUE(app.Visible(kElements));
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
}

}  // namespace
}  // namespace zorvat::testing
