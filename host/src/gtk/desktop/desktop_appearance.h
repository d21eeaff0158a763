#pragma once

#include <gio/gio.h>

#include <memory>

namespace rirozu::gtk {

// Follows the desktop while it exists; the portal's subscription and watch end with it.
class AppearanceFollower {
 public:
  virtual ~AppearanceFollower() = default;
};

// Follows the desktop's light or dark preference and its high contrast, live: from the desktop portal's
// settings (on `bus`, the session bus) into GTK's dark preference and theme, which the web view turns into the
// page's prefers-color-scheme and prefers-contrast, and the window's own chrome follows. Only what the desktop
// states is written, and only while it states it: GTK's own dark preference and theme are handed back as they were
// when it stops. Changes are taken only from the portal's owner and applied at most every 100 ms, the newest
// state at once; a portal that starts after the app is read when it appears. Call once, before the window is
// made: the first answer is waited for (briefly), so the first frame is already in the desktop's scheme. None
// without a bus. `bus` outlives the follower.
std::unique_ptr<AppearanceFollower> followDesktopAppearance(GDBusConnection* bus);

}  // namespace rirozu::gtk
