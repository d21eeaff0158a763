#pragma once

#include <string_view>

namespace rirozu {

// The server GLib's GNotification sends an application's notifications to. GLib picks it once per process, at the
// first notification, and keeps it: GNOME's own server (org.gtk.Notifications), the freedesktop.org server
// (org.freedesktop.Notifications), or the desktop portal.
enum class NotificationRoute { GnomeServer, Freedesktop, Portal };

// What GLib knows when it picks: GNOTIFICATION_BACKEND ("gtk", "freedesktop", "portal"; empty when unset), whether
// it would use portals (inside a sandbox, or GTK_USE_PORTAL=1), and whether GNOME's server owns its name then.
struct NotificationRouteFacts {
  std::string_view backendVariable;
  bool portalsInUse = false;
  bool gnomeServerRunning = false;
};

// GLib's choice: the back end the variable names, if it can serve; else the first that can, portal before GNOME's
// server before freedesktop.
NotificationRoute notificationRoute(const NotificationRouteFacts& facts);

// What a freedesktop.org server said it makes of a body ("body-markup" among its capabilities, or not); Unknown
// until it has answered, and again whenever another server takes its name.
enum class ServerBodyMarkup { Unknown, Markup, PlainText };

// Whether a body must be escaped to show literally: always, unless the server on the route is known to read plain
// text (GNOME's server does; a freedesktop.org one once it has said so; what the portal passes it to is unknown).
bool bodyNeedsEscaping(NotificationRoute route, ServerBodyMarkup freedesktopServer);

}  // namespace rirozu
