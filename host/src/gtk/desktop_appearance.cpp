#include "gtk/desktop_appearance.h"

#include <gtk/gtk.h>

#include <string>

#include "core/desktop_appearance.h"
#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
// A running portal answers in a millisecond or two; one being started by the bus may take longer, and the window
// does not wait for it beyond this (a later answer still applies, as a switch).
constexpr int kFirstAnswerTimeoutMs = 250;
// GTK's own high-contrast themes, light and dark; the web view takes either as prefers-contrast: more.
constexpr const char* kHighContrastTheme = "HighContrast";
constexpr const char* kHighContrastDarkTheme = "HighContrastInverse";

// What GTK had before the desktop's statements were applied: where the desktop states nothing, that holds.
struct GtkOwnAppearance {
  gboolean prefersDark = FALSE;
  std::string theme;
};

const GVariantType* readAllAnswer() { return G_VARIANT_TYPE("(a{sa{sv}})"); }

struct Follower {
  GtkOwnAppearance own;
  DesktopAppearance desktop;
};

GtkOwnAppearance readGtkOwnAppearance() {
  GtkOwnAppearance own;
  GlibText theme;
  char* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &own.prefersDark, "gtk-theme-name",
               &name, nullptr);
  theme.reset(name);
  own.theme = theme ? theme.get() : "";
  return own;
}

std::string themeFor(const Follower& follower, bool dark) {
  if (!follower.desktop.highContrast.value_or(false)) return follower.own.theme;
  return dark ? kHighContrastDarkTheme : kHighContrastTheme;
}

void apply(const Follower& follower) {
  GtkSettings* settings = gtk_settings_get_default();
  const gboolean dark = follower.desktop.prefersDark.value_or(follower.own.prefersDark);
  gboolean current = FALSE;
  GlibText theme;
  char* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, "gtk-theme-name", &name, nullptr);
  theme.reset(name);
  // Each write makes GTK reload its style, so only a change is written.
  if (current != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  const std::string wanted = themeFor(follower, dark);
  if (!wanted.empty() && (!theme || wanted != theme.get()))
    g_object_set(settings, "gtk-theme-name", wanted.c_str(), nullptr);
}

void onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* change,
                      gpointer data) {
  auto* follower = static_cast<Follower*>(data);
  const DesktopAppearance before = follower->desktop;
  if (takeSettingChange(follower->desktop, change) && follower->desktop != before) apply(*follower);
}

void takeAnswer(GVariant* answer, Follower* follower) {
  follower->desktop = appearanceFromSettings(answer);
  apply(*follower);
}

void onLateAnswer(GObject* bus, GAsyncResult* result, gpointer follower) {
  const GlibPtr<GVariant, &g_variant_unref> answer(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
  if (answer) takeAnswer(answer.get(), static_cast<Follower*>(follower));
}

}  // namespace

void followDesktopAppearance(GDBusConnection* bus) {
  if (!bus) return;
  // Lives as long as the process: the subscription is never dropped.
  auto* follower = new Follower{readGtkOwnAppearance(), {}};
  // Subscribed before asking, so no change falls between the answer and the subscription.
  g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPortalPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, onSettingChanged, follower, nullptr);
  GVariantBuilder spaces;
  g_variant_builder_init(&spaces, G_VARIANT_TYPE_STRING_ARRAY);
  for (const char* const* space = kAppearanceNamespaces; *space; ++space) g_variant_builder_add(&spaces, "s", *space);
  GVariant* request = g_variant_ref_sink(g_variant_new("(as)", &spaces));
  // Without a portal this fails at once, and GTK's own settings stay.
  GError* raw = nullptr;
  const GlibPtr<GVariant, &g_variant_unref> answer(
      g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kSettings, "ReadAll", request, readAllAnswer(),
                                  G_DBUS_CALL_FLAGS_NONE, kFirstAnswerTimeoutMs, nullptr, &raw));
  const GlibError error(raw);
  if (answer) {
    takeAnswer(answer.get(), follower);
  } else if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    g_dbus_connection_call(bus, kPortal, kPortalPath, kSettings, "ReadAll", request, readAllAnswer(),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onLateAnswer, follower);
  }
  g_variant_unref(request);
}

}  // namespace rirozu::gtk
