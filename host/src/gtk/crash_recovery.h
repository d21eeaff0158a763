#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace rirozu::gtk {

// When the view's web process ends unasked (a crash, the system's out-of-memory killer), loads `entryUrl` again,
// which starts a new one: the user is back at the sign-in screen, since the session lived in the page's memory.
// When it ends again within 10 seconds, the window shows a plain message instead of trying once more.
void recoverFromWebProcessEnd(WebKitWebView* view, std::string entryUrl);

}  // namespace rirozu::gtk
