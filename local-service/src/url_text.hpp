#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rirozu::local {

// The bytes behind %XX escapes; none when an escape is malformed.
std::optional<std::string> percentDecode(const std::string& text);

// Percent-encodes everything but RFC 3986's unreserved characters.
std::string urlEncode(const std::string& text);

// Path segments, each percent-decoded, so an encoded "/" stays inside its segment; none when the
// path is not absolute or an escape is malformed.
std::optional<std::vector<std::string>> pathSegments(const std::string& path);

}  // namespace rirozu::local
