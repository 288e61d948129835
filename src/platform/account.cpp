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

void DeliverLater(std::function<void()> f) {
  // A zero delay asked during a frame would still run in that frame's timer
  // pass; hop once more until the frame counter has moved on.
  eng::Engine& e = eng::Engine::Get();
  long asked = e.frameCount();
  e.Invoke(nullptr, 0, [f = std::move(f), asked]() mutable {
    if (eng::Engine::Get().frameCount() > asked)
      f();
    else
      DeliverLater(std::move(f));
  });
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
