/*
 * Decides whether a notification's body must be escaped, from two facts: the route, settled once
 * by the first bodyFor() and kept, and what the current freedesktop.org server says it reads. The
 * name watch keeps the second fact up to date: each new owner is asked for its capabilities
 * asynchronously, and until it answers the state is Unknown. A generation count ties each answer
 * to the owner it was asked of. Separately, an invoked action on the freedesktop.org route makes
 * this code close that notification.
 */
#include "gtk/desktop/notification_server.h"

#include <cstring>
#include <memory>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kFreedesktopName = "org.freedesktop.Notifications";
constexpr const char* kFreedesktopPath = "/org/freedesktop/Notifications";
constexpr const char* kGnomeName = "org.gtk.Notifications";

// Allocated for each GetCapabilities call and freed by onCapabilities(). The server pointer may
// dangle once the call is cancelled, so the error is checked before it is followed.
struct CapabilitiesRequest {
  NotificationServer* server;
  unsigned generation;
};

// As GLib decides whether to use portals (GLib 2.74: inside Flatpak, or when GTK_USE_PORTAL starts with 1).
bool portalsInUse() {
  // Only the first character counts: "1" and "10" both turn portals on, "0" does not.
  const char* variable = g_getenv("GTK_USE_PORTAL");
  return g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) || (variable && variable[0] == '1');
}

// Blocks until the bus answers, which is acceptable because route() keeps its result and asks only
// once. A failed call counts as no owner.
bool nameHasOwner(GDBusConnection* bus, const char* name) {
  if (!bus) return false;
  const GlibPtr<GVariant, &g_variant_unref> answer(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  gboolean owned = FALSE;
  if (answer) g_variant_get(answer.get(), "(b)", &owned);
  return owned;
}

}  // namespace

// Without a bus nothing is watched, so the freedesktop.org server stays Unknown, and route() finds
// no owner for the GNOME name.
NotificationServer::NotificationServer(GDBusConnection* bus) : bus_(bus), cancellable_(g_cancellable_new()) {
  if (!bus) return;
  freedesktopWatch_ =
      NameWatch(g_bus_watch_name_on_connection(bus, kFreedesktopName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               onFreedesktopAppeared, onFreedesktopVanished, this, nullptr));
  // From the server that owns the name only: GDBus resolves it to its owner.
  actionInvoked_ = BusSubscription(bus, g_dbus_connection_signal_subscribe(
                                            bus, kFreedesktopName, kFreedesktopName, "ActionInvoked", kFreedesktopPath,
                                            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onActionInvoked, this, nullptr));
}

NotificationServer::~NotificationServer() {
  // Answers under way find the server gone; the watch and the subscription end with their members.
  g_cancellable_cancel(cancellable_.get());
}

NotificationRoute NotificationServer::route() {
  // Asking again later could give another answer than the one in force when the route was settled,
  // for example if the GNOME name gains an owner meanwhile.
  if (!route_) {
    const char* backend = g_getenv("GNOTIFICATION_BACKEND");
    route_ = notificationRoute({backend ? backend : "", portalsInUse(), nameHasOwner(bus_, kGnomeName)});
  }
  return *route_;
}

std::string NotificationServer::bodyFor(const std::string& body) {
  if (!bodyNeedsEscaping(route(), freedesktopServer_)) return body;
  // A body of "a < b" becomes "a &lt; b", which a server reading markup shows as the original
  // text.
  const GlibText escaped(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())));
  return escaped.get();
}

void NotificationServer::onFreedesktopAppeared(GDBusConnection* bus, const char*, const char* owner, gpointer data) {
  auto* self = static_cast<NotificationServer*>(data);
  self->freedesktopServer_ = ServerBodyMarkup::Unknown;
  // An answer asked for at count 1 is dropped if that server has vanished (2) and another has
  // appeared (3) before it arrives.
  ++self->freedesktopGeneration_;
  // Asked of this owner, so an answer from a server that has gone since cannot count for its successor.
  g_dbus_connection_call(bus, owner, kFreedesktopPath, kFreedesktopName, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, self->cancellable_.get(),
                         onCapabilities, new CapabilitiesRequest{self, self->freedesktopGeneration_});
}

void NotificationServer::onFreedesktopVanished(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<NotificationServer*>(data);
  self->freedesktopServer_ = ServerBodyMarkup::Unknown;
  ++self->freedesktopGeneration_;
}

void NotificationServer::onCapabilities(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes ownership first, so that every return below frees the request.
  const std::unique_ptr<CapabilitiesRequest> request(static_cast<CapabilitiesRequest*>(data));
  GError* raw = nullptr;
  const GlibPtr<GVariant, &g_variant_unref> answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  const GlibError error(raw);
  // Cancelled: the server object is gone. Without an answer the body stays escaped.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) || !answer) return;
  // The owner has changed since the question, and its successor's state must not be overwritten.
  if (request->generation != request->server->freedesktopGeneration_) return;
  bool markup = false;
  GVariantIter* rawCapabilities = nullptr;
  g_variant_get(answer.get(), "(as)", &rawCapabilities);
  const GlibPtr<GVariantIter, &g_variant_iter_free> capabilities(rawCapabilities);
  const char* capability = nullptr;
  // "&s" borrows each string from the answer, so nothing is freed per step and the pointer is
  // valid only while the answer lives.
  while (g_variant_iter_loop(capabilities.get(), "&s", &capability))
    markup = markup || std::strcmp(capability, "body-markup") == 0;
  // An answer without "body-markup", even an empty list, is a definite PlainText, unlike no answer
  // at all, which leaves Unknown.
  request->server->freedesktopServer_ = markup ? ServerBodyMarkup::Markup : ServerBodyMarkup::PlainText;
}

void NotificationServer::onActionInvoked(GDBusConnection* bus, const char*, const char*, const char*, const char*,
                                         GVariant* parameters, gpointer data) {
  // Reads route_ directly rather than through route(), so a signal never settles the route; while
  // it is unset it compares unequal to Freedesktop and the signal is ignored.
  auto* self = static_cast<NotificationServer*>(data);
  // Only once GLib sends there: then the server sends this signal for the application's own notifications.
  if (self->route_ != NotificationRoute::Freedesktop || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")))
    return;
  guint32 id = 0;
  // The type was checked above, as g_variant_get() requires a matching format; the action's key is
  // not needed and is skipped with null.
  g_variant_get(parameters, "(u&s)", &id, nullptr);
  // Without auto-start, a server that has exited is not launched again just to close a
  // notification. No callback is given, so the outcome is ignored.
  g_dbus_connection_call(bus, kFreedesktopName, kFreedesktopPath, kFreedesktopName, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         self->cancellable_.get(), nullptr, nullptr);
}

}  // namespace rirozu::gtk
