#include "gtk/main_window.h"

#include "core/glib_ptr.h"
#include "gtk/app_menu.h"
#include "gtk/window_icon.h"
#include "gtk/window_placement.h"

namespace rirozu::gtk {

namespace {

// Local storage must survive restarts, so the session lives under the XDG data and cache dirs.
GlibPtr<WebKitNetworkSession> persistentSession(const HostConfig& config) {
    const GlibText data(g_build_filename(g_get_user_data_dir(), config.identifier.c_str(), nullptr));
    const GlibText cache(g_build_filename(g_get_user_cache_dir(), config.identifier.c_str(), nullptr));
    return GlibPtr<WebKitNetworkSession>(webkit_network_session_new(data.get(), cache.get()));
}

}  // namespace

MainWindow buildMainWindow(GtkApplication* app, const HostConfig& config, bool controlledByAutomation) {
    const WindowConfig& settings = config.mainWindow;

    GtkWidget* window = gtk_application_window_new(app);
    gtk_widget_set_name(window, settings.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
    // On a GtkWindow the size request is the minimum the window can be resized to.
    gtk_widget_set_size_request(window, settings.minWidth, settings.minHeight);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);

    // The content manager is ours so the bridge can add its handler and scripts before the first load.
    const GlibPtr<WebKitUserContentManager> contentManager(webkit_user_content_manager_new());
    const GlibPtr<WebKitNetworkSession> session = persistentSession(config);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "network-session", session.get(),
                                              "user-content-manager", contentManager.get(),
                                              "is-controlled-by-automation", controlledByAutomation,
                                              nullptr));
    gtk_window_set_child(GTK_WINDOW(window), view);

    installWindowActions(GTK_WINDOW(window), WEBKIT_WEB_VIEW(view));
    applyWindowIcon(GTK_WINDOW(window), config.windowIconRgba, kWindowIconSize);
    if (settings.centred) centreOnScreen(GTK_WINDOW(window), settings.width, settings.height);
    // The view holds its own reference to the content manager.
    return {GTK_WINDOW(window), WEBKIT_WEB_VIEW(view), contentManager.get()};
}

}  // namespace rirozu::gtk
