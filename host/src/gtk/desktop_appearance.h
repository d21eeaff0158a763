#pragma once

#include <gio/gio.h>

namespace rirozu::gtk {

// Follows the desktop's light or dark preference and its high contrast, live: from the desktop portal's
// settings (on `bus`, the session bus) into GTK's dark preference and theme, which the web view turns into the
// page's prefers-color-scheme and prefers-contrast, and the window's own chrome follows. Where the desktop
// publishes no preference, or has no portal, GTK's own settings stay as they are. Call once, before the window
// is made: the first answer is waited for (briefly), so the first frame is already in the desktop's scheme.
void followDesktopAppearance(GDBusConnection* bus);

}  // namespace rirozu::gtk
