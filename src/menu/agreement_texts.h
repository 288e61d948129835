#pragma once
#include <string>

// The two texts of the login window; `contact` is the join-us contact setting
// (empty: none is offered).
namespace zorvat::menu {

std::string UserAgreementText(const std::string& contact);
std::string PrivacyPolicyText(const std::string& contact);

}  // namespace zorvat::menu
