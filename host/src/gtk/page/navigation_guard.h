#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "core/bridge/bridge_commands.h"

namespace rirozu::gtk {

// Keeps `view` on the pages of `pageOrigins`: any other navigation, and every request for a new window, is
// handed to `openUrl` when a user's gesture started it and `openerScope` allows it (as `open_external` would), and
// otherwise ignored. A response
// the view cannot show is ignored rather than saved. `openUrl` must outlive the view.
void guardNavigation(WebKitWebView* view, std::vector<std::string> pageOrigins,
                     const std::vector<std::string>& openerScope, const UrlOpener& openUrl);

}  // namespace rirozu::gtk
