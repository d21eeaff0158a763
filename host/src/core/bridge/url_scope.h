#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rirozu {

// True when one of `patterns` matches `url` as a whole (see wildcardMatch).
bool isInOpenerScope(const std::vector<std::string>& patterns, std::string_view url);

// The one check before a URL goes to the system's opener, from `open_external` or from a navigation: within the
// scope, and without NUL (the opener takes a C string, so such a URL would open something else).
bool mayOpenExternally(const std::vector<std::string>& patterns, std::string_view url);

// The rejection text for a URL the opener may not open.
std::string notAllowedToOpenUrl(std::string_view url);

}  // namespace rirozu
