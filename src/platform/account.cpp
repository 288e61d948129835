#include "platform/account.h"

#include <stdexcept>

namespace zorvat::platform {

std::string AccountUser::ToString() const {
  return "AccountUser{objectId=" + objectId + ", nickname=" + nickname + "}";
}

std::string AccountService::Field(const AccountUser& user, const std::string& name) const {
  if (name == "nickname") return user.nickname;
  if (name == "objectId") return user.objectId;
  throw std::runtime_error("unknown user field: " + name);
}

namespace {
std::unique_ptr<AccountService>& Slot() {
  static std::unique_ptr<AccountService> service;
  return service;
}
}  // namespace

AccountService* Accounts() { return Slot().get(); }

void SetAccounts(std::unique_ptr<AccountService> service) { Slot() = std::move(service); }

}  // namespace zorvat::platform
