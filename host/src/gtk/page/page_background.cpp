#include "gtk/page/page_background.h"

#include <memory>
#include <string>

#include "core/glib_ptr.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

namespace {

// The style sheet's --page, light and dark (taken from page/style at build time).
constexpr const char* kLightPage = "#" RIROZU_PAGE_BACKGROUND;
constexpr const char* kDarkPage = "#" RIROZU_PAGE_BACKGROUND_DARK;

bool prefersDark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  if (dark) return true;
  // A theme variant named in GTK_THEME overrides every setting, and the web view follows it too.
  const char* theme = g_getenv("GTK_THEME");
  return theme != nullptr && (g_str_has_suffix(theme, ":dark") || g_str_has_suffix(theme, "-dark"));
}

struct PageBackground {
  GtkWindow* window;
  WebKitWebView* view;
  GlibPtr<GtkCssProvider> css;
  SignalConnection darkChanged;
};

void applyPageBackground(const PageBackground& target) {
  const char* colour = prefersDark() ? kDarkPage : kLightPage;
  GdkRGBA background{};
  gdk_rgba_parse(&background, colour);
  webkit_web_view_set_background_color(target.view, &background);
  // The X server fills a newly mapped window with its background (black by default) before GTK draws a
  // frame: give it the page's colour too.
  if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(target.window))) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(surface, &background);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  const std::string name = gtk_widget_get_name(GTK_WIDGET(target.window));
  // The window's own node only: its header bar draws the theme's colours.
  const std::string rules = "window#" + name + " { background-color: " + colour + "; }";
  gtk_css_provider_load_from_data(target.css.get(), rules.c_str(), -1, nullptr);
}

constexpr const char* kPageBackgroundKey = "rirozu-page-background";

void reapply(gpointer window) { applyPageBackground(*tiedState<PageBackground>(window, kPageBackgroundKey)); }

void onDarkChanged(GObject*, GParamSpec*, gpointer window) { reapply(window); }

}  // namespace

void paintPageBackground(GtkWindow* window, WebKitWebView* view) {
  PageBackground& target =
      tieToObject(window, kPageBackgroundKey,
                  std::unique_ptr<PageBackground>(new PageBackground{
                      window, view, GlibPtr<GtkCssProvider>(gtk_css_provider_new()), SignalConnection{}}));
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(GTK_WIDGET(window)),
                                            GTK_STYLE_PROVIDER(target.css.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  applyPageBackground(target);
  // Once the window has its X window, before it is mapped.
  g_signal_connect_after(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) { reapply(widget); }), nullptr);
  target.darkChanged = SignalConnection(gtk_settings_get_default(), "notify::gtk-application-prefer-dark-theme",
                                        G_CALLBACK(onDarkChanged), window);
}

}  // namespace rirozu::gtk
