#include "gtk/desktop/desktop_appearance.h"

#include <gtk/gtk.h>

#include <string>

#include "core/glib_ptr.h"
#include "core/portal_appearance.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
constexpr const char* kThemeName = "gtk-theme-name";
// A running portal answers in a millisecond or two; one being started by the bus may take longer, and the window
// does not wait for it beyond this (the portal is read again when its name appears).
constexpr int kFirstAnswerTimeoutMs = 250;
// Each application restyles GTK, the window and the page: a desktop that sends change after change gets its
// newest state applied at most this often.
constexpr gint64 kApplyIntervalUs = 100 * G_TIME_SPAN_MILLISECOND;
// GTK's own high-contrast themes, light and dark; the web view takes either as prefers-contrast: more.
constexpr const char* kHighContrastTheme = "HighContrast";
constexpr const char* kHighContrastDarkTheme = "HighContrastInverse";

const GVariantType* readAllAnswer() { return G_VARIANT_TYPE("(a{sa{sv}})"); }

struct Follower final : AppearanceFollower {
  explicit Follower(GDBusConnection* bus) : bus(bus) {}
  // The subscription and the watch end with their members; a read under way and a pending apply end here.
  ~Follower() override {
    if (reading) g_cancellable_cancel(reading.get());
    if (pendingApply) g_source_remove(pendingApply);
  }

  GDBusConnection* bus;
  BusSubscription subscription;
  NameWatch watch;
  DesktopAppearance desktop;
  // The unique name that owns the portal's name now; only its signals count.
  std::string portalOwner;
  GlibPtr<GCancellable> reading;
  guint pendingApply = 0;
  gint64 lastApplied = 0;
  // Whether GTK's dark preference and theme hold a value written here.
  bool darkWritten = false;
  bool themeWritten = false;
};

gboolean preferDark(GtkSettings* settings) {
  gboolean dark = FALSE;
  g_object_get(settings, kPreferDark, &dark, nullptr);
  return dark;
}

std::string themeName(GtkSettings* settings) {
  char* name = nullptr;
  g_object_get(settings, kThemeName, &name, nullptr);
  const GlibText owned(name);
  return owned ? owned.get() : "";
}

// Writes only what the desktop states, and only a change: each write makes GTK reload its style. Once the desktop
// stops stating it, a written setting is handed back to GTK's own sources (settings.ini, XSETTINGS): GTK has what it
// had, and follows the desktop's later changes of it again.
void apply(Follower& follower) {
  GtkSettings* settings = gtk_settings_get_default();
  if (const auto dark = follower.desktop.prefersDark) {
    if (preferDark(settings) != *dark) {
      g_object_set(settings, kPreferDark, gboolean{*dark}, nullptr);
      follower.darkWritten = true;
    }
  } else if (follower.darkWritten) {
    gtk_settings_reset_property(settings, kPreferDark);
    follower.darkWritten = false;
  }
  if (follower.desktop.highContrast.value_or(false)) {
    const std::string wanted = preferDark(settings) ? kHighContrastDarkTheme : kHighContrastTheme;
    if (themeName(settings) != wanted) {
      g_object_set(settings, kThemeName, wanted.c_str(), nullptr);
      follower.themeWritten = true;
    }
  } else if (follower.themeWritten) {
    gtk_settings_reset_property(settings, kThemeName);
    follower.themeWritten = false;
  }
}

gboolean applyPending(gpointer data) {
  auto& follower = *static_cast<Follower*>(data);
  follower.pendingApply = 0;
  follower.lastApplied = g_get_monotonic_time();
  apply(follower);
  return G_SOURCE_REMOVE;
}

// The newest state is applied on the next turn of the main loop, or once the interval since the last one is over;
// changes meanwhile only replace the state that will be applied.
void scheduleApply(Follower& follower) {
  if (follower.pendingApply) return;
  const gint64 since = g_get_monotonic_time() - follower.lastApplied;
  const guint waitMs = since >= kApplyIntervalUs ? 0 : static_cast<guint>((kApplyIntervalUs - since) / 1000);
  follower.pendingApply = g_timeout_add(waitMs, applyPending, &follower);
}

void onSettingChanged(GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant* change,
                      gpointer data) {
  auto& follower = *static_cast<Follower*>(data);
  // Any program on the bus can send this signal, to everyone or to this one; only the portal's counts.
  if (follower.portalOwner.empty() || !sender || follower.portalOwner != sender) return;
  const DesktopAppearance before = follower.desktop;
  if (takeSettingChange(follower.desktop, change) && follower.desktop != before) scheduleApply(follower);
}

GVariant* readAllRequest() {
  GVariantBuilder spaces;
  g_variant_builder_init(&spaces, G_VARIANT_TYPE_STRING_ARRAY);
  for (const char* const* space = kAppearanceNamespaces; *space; ++space) g_variant_builder_add(&spaces, "s", *space);
  return g_variant_new("(as)", &spaces);
}

void onReadAll(GObject* bus, GAsyncResult* result, gpointer data) {
  const GlibPtr<GVariant, &g_variant_unref> answer(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
  // No answer: cancelled for a newer owner, or the portal failed; the state stays.
  if (!answer) return;
  auto& follower = *static_cast<Follower*>(data);
  follower.desktop = appearanceFromSettings(answer.get());
  scheduleApply(follower);
}

// A portal that starts, or starts again, after the app is read as soon as its name appears.
void onPortalAppeared(GDBusConnection* bus, const char*, const char* owner, gpointer data) {
  auto& follower = *static_cast<Follower*>(data);
  follower.portalOwner = owner;
  if (follower.reading) g_cancellable_cancel(follower.reading.get());
  follower.reading.reset(g_cancellable_new());
  g_dbus_connection_call(bus, owner, kPortalPath, kSettings, "ReadAll", readAllRequest(), readAllAnswer(),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, follower.reading.get(), onReadAll, &follower);
}

void onPortalVanished(GDBusConnection*, const char*, gpointer data) {
  static_cast<Follower*>(data)->portalOwner.clear();
}

}  // namespace

std::unique_ptr<AppearanceFollower> followDesktopAppearance(GDBusConnection* bus) {
  if (!bus) return nullptr;
  auto follower = std::make_unique<Follower>(bus);
  // Subscribed before asking, so no change falls between the answer and the subscription.
  follower->subscription = BusSubscription(
      bus, g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPortalPath, nullptr,
                                              G_DBUS_SIGNAL_FLAGS_NONE, onSettingChanged, follower.get(), nullptr));
  // The first answer is waited for, so the first frame is in the desktop's scheme; this starts a portal that the
  // bus can start, and fails at once without one.
  const GlibPtr<GVariant, &g_variant_unref> answer(
      g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kSettings, "ReadAll", readAllRequest(), readAllAnswer(),
                                  G_DBUS_CALL_FLAGS_NONE, kFirstAnswerTimeoutMs, nullptr, nullptr));
  if (answer) {
    follower->desktop = appearanceFromSettings(answer.get());
    follower->lastApplied = g_get_monotonic_time();
    apply(*follower);
  }
  follower->watch = NameWatch(g_bus_watch_name_on_connection(
      bus, kPortal, G_BUS_NAME_WATCHER_FLAGS_NONE, onPortalAppeared, onPortalVanished, follower.get(), nullptr));
  return follower;
}

}  // namespace rirozu::gtk
