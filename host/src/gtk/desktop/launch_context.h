#pragma once

#include <gio/gio.h>

#include "core/glib_ptr.h"
#include "gtk/window/window_language.h"

namespace rirozu::gtk {

// The launch context for a program the user's action starts (the browser): the display's, so the program gets a
// startup-notification id (X11) or an activation token (Wayland) with the time of the user's latest input, and
// the window manager lets it come forward; with the user's environment, without the host's renderer choices.
// Main thread only, once the display is open. `language` null: the window has not set its own yet.
GlibPtr<GAppLaunchContext> displayLaunchContext(const WindowLanguage* language);

}  // namespace rirozu::gtk
