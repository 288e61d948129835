// The back key on the main menu closes what is open, as its own close control does.
#include "menu/menu_fixture.h"
#include "platform/account_desktop.h"
#include "support/widget_text.h"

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

namespace zorvat::testing {
namespace {

TEST_F(MenuTest, LegalTextsNameTheGameAndOfferOnlyAContactThatIsSet) {
  for (const char* contact : {"", "zorvat@example.com"}) {
    SCOPED_TRACE(contact);
    Config cfg;
    cfg.joinUsContact = contact;
    SetConfig(cfg);
    OpenMenu();
    for (const char* view : {kUserAgreement, kPrivacyPolicy}) {
      const std::string text = AllText(app.Find(view));
      EXPECT_NE(text.find("Zorvat"), std::string::npos) << view;
      EXPECT_EQ(text.find("点将棋"), std::string::npos) << view;
      // The menu has no settings: the texts say where they are.
      EXPECT_NE(text.find("对局画面中点右上角的“设”"), std::string::npos) << view;
      EXPECT_EQ(text.find("联系我们") != std::string::npos, *contact != 0) << view;
      if (*contact) { EXPECT_NE(text.find(contact), std::string::npos) << view; }
    }
    EXPECT_NE(AllText(app.Find("Canvas/Title")).find("Zorvat"), std::string::npos);
  }
}

}  // namespace
}  // namespace zorvat::testing
