#pragma once

#include <string>

namespace rirozu {

// The URL as a URL parser writes it out after parsing (GLib's GUri); a text that does not parse is kept as
// received, and a null text becomes empty.
std::string writeOutUrl(const char* text);

}  // namespace rirozu
