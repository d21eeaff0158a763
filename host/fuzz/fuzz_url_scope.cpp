// The opener's URL scope: the wildcard matcher against a plain dynamic-programming matcher, and the
// configured scope against its meaning (one of four prefixes, case-sensitive).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/wildcard_match.h"
#include "core/bridge/url_scope.h"
#include "fuzz_check.h"

namespace {

// Whole-text match where "*" is any run of characters: row by row over the pattern.
bool referenceMatch(std::string_view pattern, std::string_view text) {
  std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
  row[0] = 1;
  for (char p : pattern) {
    next.assign(text.size() + 1, 0);
    if (p == '*') {
      char reached = 0;
      for (std::size_t j = 0; j <= text.size(); ++j) {
        reached = reached || row[j];
        next[j] = reached;
      }
    } else {
      for (std::size_t j = 1; j <= text.size(); ++j) next[j] = row[j - 1] && text[j - 1] == p;
    }
    row.swap(next);
  }
  return row[text.size()] != 0;
}

const std::vector<std::string> kScope{"mailto:*", "tel:*", "http://*", "https://*"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const bool inScope = input.starts_with("mailto:") || input.starts_with("tel:") || input.starts_with("http://") ||
                       input.starts_with("https://");
  FUZZ_CHECK(rirozu::isInOpenerScope(kScope, input) == inScope);
  FUZZ_CHECK(rirozu::notAllowedToOpenUrl(input) == "Not allowed to open url " + std::string(input));

  // "pattern\ntext": any pattern, "*"s included, against any text.
  if (auto cut = input.find('\n'); cut != std::string_view::npos) {
    const std::string_view pattern = input.substr(0, cut);
    const std::string_view text = input.substr(cut + 1);
    FUZZ_CHECK(rirozu::wildcardMatch(pattern, text) == referenceMatch(pattern, text));
  }
  return 0;
}
