#pragma once
#include <functional>
#include <memory>

#include "platform/account.h"
#include "platform/config.h"

namespace zorvat::platform {

// Name of the authorisation overlay the desktop login puts on the scene, and
// of its two buttons below it (for scripted runs and tests).
inline constexpr const char* kAuthOverlayName = "AccountAuthOverlay";
inline constexpr const char* kAuthConfirmPath = "AccountAuthOverlay/Sheet/BTN_Authorize";
inline constexpr const char* kAuthCancelPath = "AccountAuthOverlay/Sheet/BTN_Cancel";

// The platform account of this machine. Remembers its user in
// <config.dataDir>/account.json between runs; an empty dataDir keeps it in
// memory only. `onSaved` runs after each write of that record that
// succeeded (the browser copies its files to lasting storage then).
std::unique_ptr<AccountService> MakeDesktopAccountService(const zorvat::Config& config,
                                                          std::function<void()> onSaved = {});

}  // namespace zorvat::platform
