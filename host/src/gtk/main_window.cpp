#include "gtk/main_window.h"

#include <string>

#include "core/glib_ptr.h"
#include "gtk/app_menu.h"
#include "gtk/appearance.h"
#include "gtk/window_icon.h"

namespace rirozu::gtk {

MainWindow buildMainWindow(GtkApplication* app, WebKitWebContext* context, const HostConfig& config,
                           bool controlledByAutomation) {
  const WindowConfig& settings = config.mainWindow;

  GtkWidget* window = gtk_application_window_new(app);
  gtk_widget_set_name(window, settings.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
  // On a toplevel the size request is the minimum the window can be resized to.
  gtk_widget_set_size_request(window, settings.minWidth, settings.minHeight);
  if (settings.centred) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);

  // The content manager is ours so the bridge can add its handler and scripts before the first load.
  const GlibPtr<WebKitUserContentManager> contentManager(webkit_user_content_manager_new());
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              contentManager.get(), "is-controlled-by-automation", controlledByAutomation, nullptr));
  paintPageBackground(GTK_WINDOW(window), WEBKIT_WEB_VIEW(view));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);

  installWindowActions(GTK_WINDOW(window), WEBKIT_WEB_VIEW(view));
  applyWindowIcon(GTK_WINDOW(window), config.windowIconRgba, kWindowIconSize);
  // The view holds its own reference to the content manager.
  return {GTK_WINDOW(window), WEBKIT_WEB_VIEW(view), contentManager.get()};
}

}  // namespace rirozu::gtk
