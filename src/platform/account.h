#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zorvat::platform {

// A user of the game-platform account service.
struct AccountUser {
  std::string objectId;
  std::string nickname;
  // Text form used only in a log line; never holds a secret.
  std::string ToString() const;
};

// Longest nickname the game keeps, shows or logs, in characters: one from a
// service, a file or the settings is cut to it.
inline constexpr size_t kMaxNicknameChars = 32;
std::string BoundedNickname(const std::string& nickname);

// An account-service failure with the service's code and message.
struct AccountError {
  int code = 0;
  std::string message;
};

// The service's code for a login the user cancelled.
inline constexpr int kCodeUserCancelled = 80002;

// An account error thrown rather than handed to a callback.
struct AccountException : std::runtime_error {
  AccountError error;
  explicit AccountException(AccountError e) : std::runtime_error(e.message), error(std::move(e)) {}
};

struct AccountConfig {
  std::string clientId;
  std::string clientToken;  // secret: never logged
  std::string serverUrl;
  std::string region = "mainland-china";
};

// Our layer over the account SDK. Answers arrive on the main thread on a
// later frame, never inside the call that asked.
class AccountService {
 public:
  virtual ~AccountService() = default;
  using UserCallback = std::function<void(std::optional<AccountUser>)>;
  using LoginCallback = std::function<void(std::optional<AccountUser>, std::optional<AccountError>)>;

  virtual void Initialize(const AccountConfig& config) = 0;
  virtual void GetCurrentUser(UserCallback done) = 0;
  virtual void LoginWithPlatformAccount(LoginCallback done) = 0;
  virtual std::string ObjectId(const AccountUser& user) const { return user.objectId; }
  // Named field of a user ("nickname"); throws std::runtime_error for an unknown field.
  virtual std::string Field(const AccountUser& user, const std::string& name) const;
  virtual void Logout(std::function<void()> done = {}) = 0;
};

// Runs `f` on the main thread on a later frame than the current one; how
// every account answer is delivered.
void DeliverLater(std::function<void()> f);

// The service the game uses; set by the app (desktop) or a test (double).
AccountService* Accounts();
void SetAccounts(std::unique_ptr<AccountService> service);

}  // namespace zorvat::platform
