#pragma once

// The two texts of the login window.
namespace zorvat::menu {

extern const char* const kUserAgreementText;
extern const char* const kPrivacyPolicyText;

}  // namespace zorvat::menu
