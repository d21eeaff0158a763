#pragma once

#include <gio/gio.h>

#include <string>

namespace rirozu::gtk {

// What the desktop's notification server makes of a notification's body. GNotification hands the body to the
// server as it is; a freedesktop.org server that advertises "body-markup" reads it as markup, so "&" or "<a href>"
// in a project's name would break the text or become a link. GNOME's own GTK notification server reads plain
// text. Follows both servers on the session bus as they come and go. Main thread only.
class NotificationServer {
 public:
  explicit NotificationServer(GDBusConnection* bus);
  ~NotificationServer();

  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  // `body` as the server will show it literally.
  std::string bodyFor(const std::string& body) const;

 private:
  static void onFreedesktopAppeared(GDBusConnection* bus, const char*, const char* owner, gpointer self);
  static void onFreedesktopVanished(GDBusConnection*, const char*, gpointer self);
  static void onCapabilities(GObject* bus, GAsyncResult* result, gpointer self);

  GCancellable* cancellable_;
  guint freedesktopWatch_ = 0;
  guint gtkWatch_ = 0;
  bool readsMarkup_ = false;
  bool gtkServer_ = false;
};

}  // namespace rirozu::gtk
