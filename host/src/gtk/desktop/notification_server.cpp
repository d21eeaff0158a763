#include "gtk/desktop/notification_server.h"

#include <cstring>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kFreedesktopName = "org.freedesktop.Notifications";
constexpr const char* kFreedesktopPath = "/org/freedesktop/Notifications";
constexpr const char* kGtkName = "org.gtk.Notifications";

}  // namespace

NotificationServer::NotificationServer(GDBusConnection* bus) : cancellable_(g_cancellable_new()) {
  if (!bus) return;
  freedesktopWatch_ = g_bus_watch_name_on_connection(bus, kFreedesktopName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                     onFreedesktopAppeared, onFreedesktopVanished, this, nullptr);
  gtkWatch_ = g_bus_watch_name_on_connection(
      bus, kGtkName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer self) {
        static_cast<NotificationServer*>(self)->gtkServer_ = true;
      },
      [](GDBusConnection*, const char*, gpointer self) { static_cast<NotificationServer*>(self)->gtkServer_ = false; },
      this, nullptr);
}

NotificationServer::~NotificationServer() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (freedesktopWatch_) g_bus_unwatch_name(freedesktopWatch_);
  if (gtkWatch_) g_bus_unwatch_name(gtkWatch_);
}

std::string NotificationServer::bodyFor(const std::string& body) const {
  // GLib sends through GNOME's server whenever it runs, whatever the other advertises.
  if (!readsMarkup_ || gtkServer_) return body;
  const GlibText escaped(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())));
  return escaped.get();
}

void NotificationServer::onFreedesktopAppeared(GDBusConnection* bus, const char*, const char* owner, gpointer self) {
  // Asked of this owner, so an answer from a server that has gone since cannot count for its successor.
  g_dbus_connection_call(bus, owner, kFreedesktopPath, kFreedesktopName, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         static_cast<NotificationServer*>(self)->cancellable_, onCapabilities, self);
}

void NotificationServer::onFreedesktopVanished(GDBusConnection*, const char*, gpointer self) {
  static_cast<NotificationServer*>(self)->readsMarkup_ = false;
}

void NotificationServer::onCapabilities(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* raw = nullptr;
  const GlibPtr<GVariant, &g_variant_unref> answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  const GlibError error(raw);
  // Cancelled: this object is gone.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) || !answer) return;
  bool markup = false;
  GVariantIter* capabilities = nullptr;
  g_variant_get(answer.get(), "(as)", &capabilities);
  const char* capability = nullptr;
  while (g_variant_iter_loop(capabilities, "&s", &capability))
    markup = markup || std::strcmp(capability, "body-markup") == 0;
  g_variant_iter_free(capabilities);
  static_cast<NotificationServer*>(self)->readsMarkup_ = markup;
}

}  // namespace rirozu::gtk
