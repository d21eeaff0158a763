#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace rirozu::gtk {

// Hands an emission message (core's emissionJson) to the page's listeners through the isolated world.
void emitToPage(WebKitWebView* view, const std::string& message);

}  // namespace rirozu::gtk
