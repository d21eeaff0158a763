#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rirozu {

// Replaces every "@NAME@" of `source` whose NAME is listed; other text is kept as it is.
std::string fillScriptTemplate(std::string_view source,
                               const std::vector<std::pair<std::string_view, std::string_view>>& values);

}  // namespace rirozu
