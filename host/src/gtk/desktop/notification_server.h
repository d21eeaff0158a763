#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "core/glib_ptr.h"
#include "core/notification_route.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

// What the desktop's notification server makes of a notification's body. GNotification hands the body to the
// server as it is; a freedesktop.org server that advertises "body-markup" reads it as markup, so "&" or "<a href>"
// in a project's name would break the text or become a link. GNOME's own GTK notification server reads plain
// text. The body is escaped unless the server that GLib actually sends to is known to read plain text: GLib picks
// its route at the application's first notification and keeps it, and a freedesktop.org server started on demand
// by that notification says what it reads only afterwards.
//
// On the freedesktop.org route it also withdraws a notification once the user has invoked it: GLib forgets a
// notification when its action is invoked, so a server that keeps it on screen (dunst does) would offer a click
// that does nothing, and GLib could no longer withdraw it. Main thread only.
class NotificationServer {
 public:
  explicit NotificationServer(GDBusConnection* bus);
  ~NotificationServer();

  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  // `body` as the server will show it literally. Call it right before each notification is sent: the first call
  // settles the route as GLib is about to.
  std::string bodyFor(const std::string& body);

 private:
  NotificationRoute route();
  static void onFreedesktopAppeared(GDBusConnection* bus, const char*, const char* owner, gpointer self);
  static void onFreedesktopVanished(GDBusConnection*, const char*, gpointer self);
  static void onCapabilities(GObject* bus, GAsyncResult* result, gpointer request);
  static void onActionInvoked(GDBusConnection* bus, const char*, const char*, const char*, const char*,
                              GVariant* parameters, gpointer self);

  GDBusConnection* bus_;
  GlibPtr<GCancellable> cancellable_;
  NameWatch freedesktopWatch_;
  BusSubscription actionInvoked_;
  std::optional<NotificationRoute> route_;
  ServerBodyMarkup freedesktopServer_ = ServerBodyMarkup::Unknown;
  // Counts the freedesktop.org servers seen, so that a late answer of one that has gone counts for none.
  unsigned freedesktopGeneration_ = 0;
};

}  // namespace rirozu::gtk
