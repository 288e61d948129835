#pragma once
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/account.h"

namespace zorvat::testing {

// An account service whose answers a test scripts. Answers arrive on a later
// frame, as from the real service.
class FakeAccountService : public platform::AccountService {
 public:
  // Scripted state.
  std::optional<platform::AccountUser> currentUser;
  std::optional<platform::AccountUser> loginUser;   // the next platform login yields this...
  std::optional<platform::AccountError> loginError;  // ...or fails with this
  std::string currentUserThrows;  // non-empty: GetCurrentUser throws this message at once
  std::string fieldThrows;        // non-empty: Field throws this message

  // What was asked.
  int initializeCalls = 0, currentUserCalls = 0, loginCalls = 0, logoutCalls = 0;
  platform::AccountConfig lastConfig;

  void Initialize(const platform::AccountConfig& config) override {
    ++initializeCalls;
    lastConfig = config;
  }
  void GetCurrentUser(UserCallback done) override {
    ++currentUserCalls;
    if (!currentUserThrows.empty()) throw std::runtime_error(currentUserThrows);
    auto user = currentUser;
    platform::DeliverLater([done = std::move(done), user] { done(user); });
  }
  void LoginWithPlatformAccount(LoginCallback done) override {
    ++loginCalls;
    auto user = loginUser;
    auto err = loginError;
    if (user && !err) currentUser = user;
    platform::DeliverLater([done = std::move(done), user, err] { done(user, err); });
  }
  std::string Field(const platform::AccountUser& user, const std::string& name) const override {
    if (!fieldThrows.empty()) throw std::runtime_error(fieldThrows);
    return AccountService::Field(user, name);
  }
  void Logout(std::function<void()> done) override {
    ++logoutCalls;
    currentUser.reset();
    if (done) platform::DeliverLater(std::move(done));
  }
};

}  // namespace zorvat::testing
