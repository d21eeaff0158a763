/*
 * Converts between raw text and its percent-encoded form and splits request paths, reporting
 * malformed input as an empty optional.
 */
#include "url_text.hpp"

#include <algorithm>
#include <cctype>

#include "common/percent_escape.h"

namespace rirozu::local {

std::optional<std::string> percentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    const auto byte = escapedByte(s, i);
    if (!byte) return std::nullopt;
    out += *byte;
    // Skips the two hex digits; the loop's own step skips the "%".
    i += 2;
  }
  return out;
}

std::string urlEncode(const std::string& s) {
  std::string out;
  // Unsigned, because std::isalnum is undefined for negative values other than EOF.
  for (const unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      appendPercentEscape(out, c);
    }
  }
  return out;
}

// Splits before decoding, and drops one empty segment at the end: "/a%2Fb/c/" gives "a/b" and "c",
// "/" gives an empty list.
std::optional<std::vector<std::string>> pathSegments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  if (path.empty() || path[0] != '/') return std::nullopt;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    auto decoded = percentDecode(path.substr(start, end - start));
    if (!decoded) return std::nullopt;
    out.push_back(std::move(*decoded));
    start = end + 1;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace rirozu::local
