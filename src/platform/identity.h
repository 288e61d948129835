#pragma once
#include <string>

namespace zorvat {

// The login identity of this run; it outlives every scene. These are the
// static fields of HomeController, kept here beside the account service so
// that the settings panel and the online code need not include the menu.
struct LoginIdentity {
  static inline bool isLogin = false;
  static inline std::string userId;
  static inline std::string userNickName;
  static inline std::string token;  // cloud access-token cache; never logged
  // While the remembered login of the account service is being asked for:
  // screens that need the user id wait for it.
  static inline bool recalling = false;
};

}  // namespace zorvat
