#pragma once

#include <string>
#include <string_view>

namespace rirozu {

// Percent-decodes bytes, then reads them as UTF-8, replacing each invalid sequence with U+FFFD.
// A "%" not followed by two hex digits stays as it is.
std::string percentDecodeUtf8(std::string_view text);

// Steps 1–4 of answering a request: the lookup path of a requested URL (never empty).
std::string requestPath(std::string_view url, std::string_view assetOrigin);

}  // namespace rirozu
