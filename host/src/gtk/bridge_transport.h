#pragma once

#include <webkit/webkit.h>

#include <string_view>

#include "core/host_config.h"
#include "core/launch_url_store.h"

namespace rirozu::gtk {

// Gives `view` the host bridge: `hostBridge` and the link interception in the page's world of every top-level
// document of the asset origin, and the message handler in an isolated world whose script relays only for
// such documents. Call once, before the view's first load. `config` lives as long as the process.
void installBridge(WebKitUserContentManager* contentManager, WebKitWebView* view, const HostConfig& config);

// Emits an event with a list of texts to every listener, in every web view that has a bridge.
void emitToAllListeners(std::string_view event, const UrlList& payload);

// The launch-URL store of this process.
LaunchUrlStore& launchUrlStore();

}  // namespace rirozu::gtk
