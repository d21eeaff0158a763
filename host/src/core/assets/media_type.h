#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rirozu {

// Media type from the key's extension (html, js, css), else sniffed from the bytes.
std::string mediaTypeFor(std::string_view key, std::span<const std::uint8_t> bytes);

}  // namespace rirozu
