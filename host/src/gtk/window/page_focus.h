#pragma once

#include <webkit2/webkit2.h>

namespace rirozu::gtk {

// When the view gets the keyboard focus back (from the header bar, the primary menu or another window), screen
// readers hear the page's focused element rather than WebKit's unnamed container of the page.
void announcePageFocus(WebKitWebView* view);

}  // namespace rirozu::gtk
