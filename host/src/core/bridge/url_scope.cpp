/*
 * Decides whether a URL may go to the system's opener and words the refusal. One matching pattern
 * is enough; with no patterns, nothing is in scope.
 */
#include "core/bridge/url_scope.h"

#include "common/wildcard_match.h"

namespace rirozu {

bool isInOpenerScope(const std::vector<std::string>& patterns, std::string_view url) {
  for (const auto& pattern : patterns) {
    if (wildcardMatch(pattern, url)) return true;
  }
  return false;
}

bool mayOpenExternally(const std::vector<std::string>& patterns, std::string_view url) {
  return url.find('\0') == std::string_view::npos && isInOpenerScope(patterns, url);
}

std::string notAllowedToOpenUrl(std::string_view url) { return "Not allowed to open url " + std::string(url); }

}  // namespace rirozu
