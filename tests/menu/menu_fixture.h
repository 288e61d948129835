/*
 * Runs the main menu on a headless engine with accounts answered by a fake, so a test can open the
 * menu, tap widgets and look at the controller. SetUp clears the static login data, resets the
 * config, installs the fake and registers the scenes; a test then calls OpenMenu before it looks
 * for objects. TearDown resets the same state again, because it lives outside the fixture object
 * and would carry over into the next test.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "engine/log.h"
#include "menu/account_fake.h"
#include "menu/home_controller.h"
#include "platform/config.h"
#include "scenes/scenes.h"
#include "contract/scene_names.h"

namespace zorvat::testing {

inline void ResetIdentity() {
  LoginIdentity::isLogin = false;
  LoginIdentity::userId.clear();
  LoginIdentity::userNickName.clear();
  LoginIdentity::token.clear();
  LoginIdentity::recalling = false;
}

// Depth-first search by object name below `from`.
inline eng::GameObject* FindDeep(eng::GameObject* from, const std::string& name) {
  if (!from) return nullptr;
  for (auto& c : from->children()) {
    // A child is compared before its own descendants, so among duplicate names the first in
    // pre-order wins. The starting object itself is not a candidate.
    if (c->name == name) return c.get();
    if (auto* hit = FindDeep(c.get(), name)) return hit;
  }
  return nullptr;
}

inline constexpr const char* kButtons = "Canvas/MenuButtons";
inline constexpr const char* kLoginWindow = "Canvas/LoginWindow";
inline constexpr const char* kElements = "Canvas/LoginWindow/LoginElements";
inline constexpr const char* kLoginButton = "Canvas/LoginWindow/LoginElements/BTN_Login";
inline constexpr const char* kToggle = "Canvas/LoginWindow/LoginElements/Toggle";
inline constexpr const char* kUserAgreement = "Canvas/LoginWindow/SV_UserAgreement";
inline constexpr const char* kPrivacyPolicy = "Canvas/LoginWindow/SV_ProvacyPolicy";

// The main menu on the headless driver with a scripted account service, and
// empty stand-ins for the scenes it leads to.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIdentity();
    SetConfig(Config{});
    auto f = std::make_unique<FakeAccountService>();
    // Taken before the move, which leaves f empty. The test only borrows the fake from here on.
    fake = f.get();
    platform::SetAccounts(std::move(f));
    app.engine().RegisterScene(zorvat::scene::kMainPage, [](eng::GameObject& r) { scenes::BuildMainPage(r); });
    for (const char* name : {"NormalModeScene", "ChessModeScene", "EndlessModeScene", "AchievementScene"})
      app.engine().RegisterScene(name, [](eng::GameObject&) {});
  }
  void TearDown() override {
    platform::SetAccounts(nullptr);
    SetConfig(Config{});
    ResetIdentity();
  }

  HomeController* Home() const {
    eng::GameObject* o = app.Find("HomeController");
    return o ? o->GetComponent<HomeController>() : nullptr;
  }
  // Loads the menu and lets the login check's answer arrive.
  void OpenMenu() {
    // A failed ASSERT returns from this helper only; the calling test carries on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(app.Load("MainPageScene"));
    app.Step(2);
  }
  void TickAgreement() { ASSERT_TRUE(app.Tap(kToggle)); }
  // Null when LoginElements is absent as well, since FindDeep accepts a null start.
  eng::GameObject* Widget(const char* name) const { return FindDeep(app.Find(kElements), name); }

  zorvat::testing::GameHeadless app;
  FakeAccountService* fake = nullptr;
};

}  // namespace zorvat::testing
