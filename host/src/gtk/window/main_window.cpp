#include "gtk/window/main_window.h"

#include <glib/gi18n-lib.h>

#include <memory>
#include <string>

#include "core/glib_ptr.h"
#include "gtk/object_ties.h"
#include "gtk/page/page_background.h"
#include "gtk/window/app_menu.h"
#include "gtk/window/page_focus.h"
#include "gtk/window/shortcuts_window.h"
#include "gtk/window/window_icon.h"
#include "gtk/window/window_state.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kPrimaryMenuKey = "rirozu-primary-menu";

// The header bar's menu button, a child of the window, so it lives as long as this record.
struct PrimaryMenu {
  GtkMenuButton* button;
};

// The header bar: the title, GTK's window buttons and the primary menu. It is the window's title bar (client-side
// decoration), so under any window manager the page's area is the window's size less the bar's height alone.
void buildHeaderBar(GtkWindow* window, const WindowConfig& settings) {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), settings.title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  GtkWidget* menuButton = gtk_menu_button_new();
  gtk_button_set_image(GTK_BUTTON(menuButton),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), menuButton);
  tieToObject(window, kPrimaryMenuKey, std::make_unique<PrimaryMenu>(PrimaryMenu{GTK_MENU_BUTTON(menuButton)}));
  gtk_widget_show_all(bar);
  gtk_window_set_titlebar(window, bar);
}

// Until the first time: the window is built then, in the language of that moment (which saves building it at
// every start).
void showShortcutsWindow(GSimpleAction*, GVariant*, gpointer window) {
  auto* applicationWindow = GTK_APPLICATION_WINDOW(window);
  if (!gtk_application_window_get_help_overlay(applicationWindow)) buildShortcutsWindow(applicationWindow);
  gtk_window_present(GTK_WINDOW(gtk_application_window_get_help_overlay(applicationWindow)));
}

// F10 opens the primary menu, as in GTK's applications. GTK alone would only focus its button; a handler of the
// signal runs before the window's own key handling, which would give F10 to the menu bar it looks for.
gboolean openPrimaryMenuOnF10(GtkWidget* window, GdkEventKey* event, gpointer) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->keyval != GDK_KEY_F10 || modifiers != 0) return FALSE;
  const auto* menu = tiedState<PrimaryMenu>(window, kPrimaryMenuKey);
  if (!menu) return FALSE;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(menu->button), TRUE);
  return TRUE;
}

void labelPrimaryMenu(GtkWindow* window, const HostConfig& config) {
  const auto* menu = tiedState<PrimaryMenu>(window, kPrimaryMenuKey);
  if (!menu) return;
  GtkWidget* menuButton = GTK_WIDGET(menu->button);
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menuButton), G_MENU_MODEL(primaryMenu(config).get()));
  gtk_widget_set_tooltip_text(menuButton, _("Main Menu"));
  atk_object_set_name(gtk_widget_get_accessible(menuButton), _("Main Menu"));
}

}  // namespace

MainWindow buildMainWindow(GtkApplication* app, WebKitWebContext* context, const HostConfig& config,
                           bool controlledByAutomation, std::string_view language) {
  const WindowConfig& settings = config.mainWindow;

  GtkWidget* window = gtk_application_window_new(app);
  gtk_widget_set_name(window, settings.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
  buildHeaderBar(GTK_WINDOW(window), settings);

  // The content manager is ours so the bridge can add its handler and scripts before the first load.
  const GlibPtr<WebKitUserContentManager> contentManager(webkit_user_content_manager_new());
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              contentManager.get(), "is-controlled-by-automation", controlledByAutomation, nullptr));
  paintPageBackground(GTK_WINDOW(window), WEBKIT_WEB_VIEW(view));
  announcePageFocus(WEBKIT_WEB_VIEW(view));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  // The sizes are the page's. A window's default size leaves out its title bar (here the header bar), and the
  // view's size request is the window's minimum.
  gtk_widget_set_size_request(view, settings.minWidth, settings.minHeight);
  gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
  keepWindowState(GTK_WINDOW(window), settings.minWidth, settings.minHeight, language);

  installWindowActions(GTK_WINDOW(window));
  const GActionEntry shortcuts[] = {{"show-help-overlay", showShortcutsWindow, nullptr, nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(window), shortcuts, G_N_ELEMENTS(shortcuts), window);
  labelPrimaryMenu(GTK_WINDOW(window), config);
  // Stateless: the handler finds the button through the window it is given.
  g_signal_connect(window, "key-press-event", G_CALLBACK(openPrimaryMenuOnF10), nullptr);
  applyWindowIcon(GTK_WINDOW(window), config.windowIconRgba, kWindowIconSize);
  // The view holds its own reference to the content manager; the pointer handed on is the view's.
  return {GTK_WINDOW(window), WEBKIT_WEB_VIEW(view), webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view))};
}

void relabelMainWindow(GtkWindow* window, const HostConfig& config) {
  labelPrimaryMenu(window, config);
  // The window buttons take GTK's texts when they are made: made again, they follow the language.
  if (GtkWidget* bar = gtk_window_get_titlebar(window); bar && GTK_IS_HEADER_BAR(bar)) {
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), FALSE);
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  }
  // A shortcuts window already built is replaced by a new one in the new language (shown again if it was open).
  if (!GTK_IS_APPLICATION_WINDOW(window) || !gtk_window_get_application(window)) return;
  const GlibPtr<GtkWidget> old(GTK_WIDGET(gtk_application_window_get_help_overlay(GTK_APPLICATION_WINDOW(window))));
  if (!old) return;
  g_object_ref(old.get());
  const bool wasOpen = gtk_widget_get_visible(old.get());
  buildShortcutsWindow(GTK_APPLICATION_WINDOW(window));
  // A toplevel lives until it is destroyed, whoever drops it.
  gtk_widget_destroy(old.get());
  if (wasOpen) gtk_window_present(GTK_WINDOW(gtk_application_window_get_help_overlay(GTK_APPLICATION_WINDOW(window))));
}

}  // namespace rirozu::gtk
