#include "core/bridge/url_scope.h"

namespace rirozu {

bool urlMatchesPattern(std::string_view pattern, std::string_view url) {
  // Greedy wildcard match with one backtrack point: linear in practice, never recursive.
  std::size_t p = 0, u = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (u < url.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = u;
    } else if (p < pattern.size() && pattern[p] == url[u]) {
      ++p;
      ++u;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      u = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool isInOpenerScope(const std::vector<std::string>& patterns, std::string_view url) {
  for (const auto& pattern : patterns) {
    if (urlMatchesPattern(pattern, url)) return true;
  }
  return false;
}

bool mayOpenExternally(const std::vector<std::string>& patterns, std::string_view url) {
  return url.find('\0') == std::string_view::npos && isInOpenerScope(patterns, url);
}

std::string notAllowedToOpenUrl(std::string_view url) { return "Not allowed to open url " + std::string(url); }

}  // namespace rirozu
