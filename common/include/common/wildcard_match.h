#pragma once

#include <string_view>

namespace rirozu {

// True when `text`, as a whole, matches `pattern`: case-sensitive, "*" stands for any run of characters ("/"
// included, empty too), every other character for itself.
bool wildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace rirozu
