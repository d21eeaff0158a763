#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace rirozu::gtk {

// When the view's web process ends unasked (a crash, the system's out-of-memory killer), loads `entryUrl` again,
// which starts a new one: the user is back at the sign-in screen, since the session lived in the page's memory.
// Each such load first runs `forgetDeliveries`: URLs delivered to the page that ended (a sign-in's callback) belong
// to the sign-in that ended with it, and a new page must not take them up again. Ends that follow each other
// closely are loaded again after a growing pause; after that the window shows a message in its own language with
// a button that loads the page once more.
void recoverFromWebProcessEnd(WebKitWebView* view, std::string entryUrl, std::string productName,
                              std::function<void()> forgetDeliveries);

}  // namespace rirozu::gtk
