#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rirozu {

// The byte that the escape at `at` ("%" and two hex digits of either case) stands for; none when `text` has no
// such escape there.
std::optional<char> escapedByte(std::string_view text, std::size_t at);

// Appends `byte` as "%" and two upper-case hex digits, as browsers write it.
void appendPercentEscape(std::string& out, unsigned char byte);

}  // namespace rirozu
