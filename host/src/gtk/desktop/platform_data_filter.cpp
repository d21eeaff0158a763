#include "gtk/desktop/platform_data_filter.h"

#include <string>
#include <vector>

#include "core/glib_ptr.h"
#include "core/platform_data.h"

namespace rirozu::gtk {

namespace {

// The interfaces whose methods end with platform data.
bool carriesPlatformData(GDBusMessage* message) {
  if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
  const char* interface = g_dbus_message_get_interface(message);
  return g_strcmp0(interface, "org.gtk.Application") == 0 || g_strcmp0(interface, "org.freedesktop.Application") == 0 ||
         g_strcmp0(interface, "org.gtk.Actions") == 0;
}

// The request with its last argument, the platform data, replaced.
GDBusMessage* withPlatformData(GDBusMessage* message, GVariant* body, GVariant* data) {
  const gsize count = g_variant_n_children(body);
  std::vector<GlibPtr<GVariant, &g_variant_unref>> arguments;
  std::vector<GVariant*> children;
  for (gsize i = 0; i + 1 < count; ++i) {
    arguments.emplace_back(g_variant_get_child_value(body, i));
    children.push_back(arguments.back().get());
  }
  children.push_back(data);
  GError* raw = nullptr;
  // A filter that changes an incoming message hands on a copy (the original may be shared).
  GDBusMessage* copy = g_dbus_message_copy(message, &raw);
  const GlibError error(raw);
  if (!copy) return nullptr;
  g_dbus_message_set_body(copy, g_variant_new_tuple(children.data(), children.size()));
  return copy;
}

GDBusMessage* checkOnArrival(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (!incoming || !carriesPlatformData(message)) return message;
  GVariant* body = g_dbus_message_get_body(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE_TUPLE) || g_variant_n_children(body) == 0) return message;
  const GlibPtr<GVariant, &g_variant_unref> data(g_variant_get_child_value(body, g_variant_n_children(body) - 1));
  CheckedPlatformData checked = checkPlatformData(data.get());
  if (!checked.replacement) return message;
  std::string dropped;
  for (const std::string& entry : checked.dropped) dropped += (dropped.empty() ? "" : ", ") + entry;
  g_warning(
      "a request on the session bus (%s.%s) came with platform data the application does not take: %s; "
      "a startup id or activation token is at most %zu bytes of text, so it was left out",
      g_dbus_message_get_interface(message), g_dbus_message_get_member(message), dropped.c_str(), kMaxStartupTextBytes);
  GDBusMessage* replaced = withPlatformData(message, body, checked.replacement.get());
  // The filter owns the message it is given; a request that cannot be rewritten ends here unanswered.
  const GlibPtr<GDBusMessage> original(message);
  return replaced;
}

}  // namespace

void checkPlatformDataOnArrival(GDBusConnection* connection) {
  if (connection) g_dbus_connection_add_filter(connection, checkOnArrival, nullptr, nullptr);
}

}  // namespace rirozu::gtk
