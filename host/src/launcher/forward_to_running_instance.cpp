#include "launcher/forward_to_running_instance.h"

#include <gio/gio.h>

#include "core/glib_ptr.h"
#include "core/host_config.h"

namespace rirozu::launcher {

namespace {

// The texts GApplication sends for its "open": each argument as a GFile, written out as a URI.
GVariant* uriArray(const std::vector<std::string>& arguments) {
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const GlibPtr<GFile> file(g_file_new_for_commandline_arg(arguments[i].c_str()));
    const GlibText uri(g_file_get_uri(file.get()));
    g_variant_builder_add(&uris, "s", uri.get());
  }
  return g_variant_builder_end(&uris);
}

// The platform data of a remote GtkApplication (GTK 3): the working folder, and the startup-notification id
// when the launcher set a valid one. The running instance takes the id's time for presenting its window, so the
// window manager lets it come to the front.
GVariant* platformData() {
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
  const GlibText cwd(g_get_current_dir());
  g_variant_builder_add(&data, "{sv}", "cwd", g_variant_new_bytestring(cwd.get()));
  const char* startupId = g_getenv("DESKTOP_STARTUP_ID");
  if (startupId && *startupId && g_utf8_validate(startupId, -1, nullptr))
    g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(startupId));
  return g_variant_builder_end(&data);
}

}  // namespace

bool forwardToRunningInstance(const std::vector<std::string>& arguments) {
  const GlibPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  // Without auto-start the bus refuses the call at once when no instance owns the name.
  GError* raw = nullptr;
  const GlibPtr<GVariant, &g_variant_unref> reply(g_dbus_connection_call_sync(
      bus.get(), std::string(kApplicationIdentifier).c_str(), std::string(kApplicationObjectPath).c_str(),
      "org.gtk.Application", "Open", g_variant_new("(@ass@a{sv})", uriArray(arguments), "", platformData()),
      G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &raw));
  const GlibError error(raw);
  // A call that timed out stays queued for the instance, which answers it once it can; running the application
  // now would only hand the same URLs to it a second time.
  return reply || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
}

}  // namespace rirozu::launcher
