#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rirozu {

// The rejection text when `name` is not a valid event name (ASCII letters, digits, "-", "/", ":", "_");
// none when it is valid.
std::optional<std::string> eventNameError(std::string_view name);

}  // namespace rirozu
