/*
 * Holds the one account service the game uses, along with the helpers its implementations share:
 * bounded nicknames, lookup of a user's field by name, and delivery of answers on a later frame.
 */
#include "platform/account.h"

#include <stdexcept>

#include "engine/engine.h"
#include "engine/files.h"

namespace zorvat::platform {

std::string AccountUser::ToString() const {
  return "AccountUser{objectId=" + objectId + ", nickname=" + nickname + "}";
}

std::string BoundedNickname(const std::string& nickname) {
  return eng::files::Utf8Prefix(nickname, kMaxNicknameChars);
}

std::string AccountService::Field(const AccountUser& user, const std::string& name) const {
  if (name == "nickname") return user.nickname;
  if (name == "objectId") return user.objectId;
  throw std::runtime_error("unknown user field: " + name);
}

// The engine never runs a call in the frame that asked for it.
void DeliverLater(std::function<void()> f) { eng::Engine::Get().Invoke(nullptr, 0, std::move(f)); }

namespace {
std::unique_ptr<AccountService>& Slot() {
  static std::unique_ptr<AccountService> service;
  return service;
}
}  // namespace

AccountService* Accounts() { return Slot().get(); }

// Destroys the service set before, so a pointer taken earlier from Accounts() must not be used
// after this.
void SetAccounts(std::unique_ptr<AccountService> service) { Slot() = std::move(service); }

}  // namespace zorvat::platform
