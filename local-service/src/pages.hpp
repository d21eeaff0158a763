/*
 * Declares the builders of the service's HTML, which return whole pages as strings for the caller
 * to send, and the values of a sign-in request that the login page needs.
 */
#pragma once

#include "world.hpp"

#include <string>
#include <vector>

namespace rirozu::local {

std::string escapeHtml(const std::string& text);

struct LoginRequest {
  std::string locale;  // "de" or "en"
  std::string callback, state, codeChallenge, codeChallengeMethod;
};

std::string loginPage(const LoginRequest& request, const std::vector<AccountSummary>& accounts);
std::string messagePage(const std::string& locale, const std::string& title, const std::string& message);
std::string dashboardPage(const std::string& locale, const std::string& section);

}  // namespace rirozu::local
