#pragma once

#include <string>
#include <string_view>

namespace rirozu::gtk {

// One of the embedded bridge scripts with its placeholders filled: the page's origin and the bridge's names.
std::string bridgeScript(const char* source, std::string_view pageOrigin);

}  // namespace rirozu::gtk
