#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rirozu {

// True when `url`, as a whole, matches `pattern`: case-sensitive, "*" stands for any run of characters
// ("/" included, empty too), every other character for itself.
bool urlMatchesPattern(std::string_view pattern, std::string_view url);

// True when `open_external` may hand this URL to the system's opener.
bool isInOpenerScope(const std::vector<std::string>& patterns, std::string_view url);

// The rejection text for a URL the opener may not open.
std::string notAllowedToOpenUrl(std::string_view url);

}  // namespace rirozu
