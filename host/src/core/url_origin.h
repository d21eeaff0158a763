#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rirozu {

// The origin of an absolute URL with a host, as scheme://host[:port] in lower case (a scheme's default port left
// out); none for any other text. The one reading of an origin that the host's checks share.
std::optional<std::string> originOf(std::string_view url);

}  // namespace rirozu
