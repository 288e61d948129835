// The development log-in reaches no ranking but the local stand-in.
#include "menu/menu_fixture.h"

namespace zorvat::testing {
namespace {

TEST(IsLocalCloudHost, OnlyHttpsOnThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://127.0.0.1:8443", true},
      {"https://127.0.0.1", true},
      {"https://localhost:9000/", true},
      {"https://localhost/api", true},
      {"http://127.0.0.1:8443", false},
      {"https://api.weixin.qq.com", false},
      {"https://localhost.example.com", false},
      {"https://127.0.0.1.example.com:8443", false},
      {"https://127.0.0.1@example.com", false},
      {"https://localhost:8443@example.com", false},
      {"https://localhost:", false},
      {"https://127.0.0.10:8443", false},
      {"", false},
  };
  for (auto [url, local] : cases) EXPECT_EQ(IsLocalCloudHost(url), local) << url;
}

TEST_F(MenuTest, DevelopmentLoginIsRefusedWhenTheCloudIsNotTheLocalStandIn) {
  Config cfg;
  cfg.devLogin = true;
  cfg.cloudApiHost = "https://api.weixin.qq.com";
  SetConfig(cfg);
  OpenMenu();
  eng::log::Capture cap;
  Home()->Login();
  app.Step(3);
  EXPECT_TRUE(cap.Contains("开发登录已拒绝"));
  EXPECT_EQ(fake->loginCalls, 0);
  EXPECT_FALSE(HomeController::isLogin);
  EXPECT_EQ(HomeController::userId, "");
  EXPECT_TRUE(app.Visible(kLoginWindow));
  EXPECT_FALSE(app.Visible(kButtons));
}

}  // namespace
}  // namespace zorvat::testing
