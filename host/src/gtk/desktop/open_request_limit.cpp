#include "gtk/desktop/open_request_limit.h"

#include <string>

#include "core/bridge/application_urls.h"
#include "core/glib_ptr.h"
#include "core/host_config.h"

namespace rirozu::gtk {

namespace {

// GApplication answers "Open" on both of its interfaces.
bool isOpenRequest(GDBusMessage* message) {
  if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
  const char* interface = g_dbus_message_get_interface(message);
  return g_strcmp0(g_dbus_message_get_member(message), "Open") == 0 &&
         g_strcmp0(g_dbus_message_get_path(message), std::string(kApplicationObjectPath).c_str()) == 0 &&
         (g_strcmp0(interface, "org.gtk.Application") == 0 || g_strcmp0(interface, "org.freedesktop.Application") == 0);
}

// The request's URL list, without copying a text; null when the body has none.
GlibPtr<GVariant, &g_variant_unref> urlList(GDBusMessage* message) {
  GVariant* body = g_dbus_message_get_body(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE_TUPLE) || g_variant_n_children(body) == 0) return nullptr;
  GlibPtr<GVariant, &g_variant_unref> uris(g_variant_get_child_value(body, 0));
  if (!g_variant_is_of_type(uris.get(), G_VARIANT_TYPE_STRING_ARRAY)) return nullptr;
  return uris;
}

// Why the request exceeds what one launch may carry, or nothing: the count is read from the list's offset table
// and each length from its text's size, so no text is copied or decoded.
std::string whyOversized(GDBusMessage* message) {
  const auto uris = urlList(message);
  if (!uris) return {};
  const gsize count = g_variant_n_children(uris.get());
  if (count > kMaxUrlsPerLaunch) return "a launch takes at most " + std::to_string(kMaxUrlsPerLaunch) + " URLs";
  for (gsize i = 0; i < count; ++i) {
    const GlibPtr<GVariant, &g_variant_unref> uri(g_variant_get_child_value(uris.get(), i));
    // The serialised size counts the text's closing nul.
    if (g_variant_get_size(uri.get()) - 1 > kMaxLaunchUrlBytes)
      return "URL " + std::to_string(i + 1) + " is longer than a launch's " + std::to_string(kMaxLaunchUrlBytes) +
             " bytes";
  }
  return {};
}

GDBusMessage* refuseOversized(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer) {
  if (!incoming || !isOpenRequest(message)) return message;
  const std::string why = whyOversized(message);
  if (why.empty()) return message;
  if (!(g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED)) {
    const GlibPtr<GDBusMessage> reply(
        g_dbus_message_new_method_error_literal(message, "org.freedesktop.DBus.Error.LimitsExceeded", why.c_str()));
    g_dbus_connection_send_message(connection, reply.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
  }
  // The filter owns the message it is given; dropping it ends the request here.
  const GlibPtr<GDBusMessage> dropped(message);
  return nullptr;
}

}  // namespace

void refuseOversizedOpenRequests(GDBusConnection* connection) {
  if (connection) g_dbus_connection_add_filter(connection, refuseOversized, nullptr, nullptr);
}

}  // namespace rirozu::gtk
