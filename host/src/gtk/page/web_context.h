#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

// The web context of the main window: website data (local storage) kept under the XDG data and cache folders
// of `identifier`, so it survives restarts, and the web process sandboxed. Make it before any web view.
GlibPtr<WebKitWebContext> makePersistentSandboxedContext(std::string_view identifier);

}  // namespace rirozu::gtk
