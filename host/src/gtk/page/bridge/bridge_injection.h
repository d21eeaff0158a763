#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace rirozu::gtk {

// Registers the bridge's message handler in its isolated world and adds the scripts: the relay and the page's
// language in that world, `hostBridge` and the link interception in the page's world, for top-level documents of
// `pageOrigin` only. Call before the view's first load.
void injectBridge(WebKitUserContentManager* contentManager, std::string_view pageOrigin);

}  // namespace rirozu::gtk
