#include "gtk/main_window.h"

#include <memory>

#include "gtk/app_menu.h"
#include "gtk/bridge_transport.h"
#include "gtk/gobject_ptr.h"
#include "gtk/window_placement.h"

namespace rirozu::gtk {

namespace {

GtkWindow* theWindow = nullptr;
WebKitWebView* theWebView = nullptr;

// Local storage must survive restarts, so the session lives under the XDG data and cache dirs.
GObjectPtr<WebKitNetworkSession> persistentSession(const HostConfig& config) {
    std::unique_ptr<gchar, GFreeDeleter<gchar>> data(
        g_build_filename(g_get_user_data_dir(), config.identifier.c_str(), nullptr));
    std::unique_ptr<gchar, GFreeDeleter<gchar>> cache(
        g_build_filename(g_get_user_cache_dir(), config.identifier.c_str(), nullptr));
    return GObjectPtr<WebKitNetworkSession>(webkit_network_session_new(data.get(), cache.get()));
}

}  // namespace

GtkWindow* createMainWindow(GtkApplication* app, const HostConfig& config, const MainWindowOptions& options) {
    if (theWindow) return theWindow;
    const WindowConfig& settings = config.mainWindow;

    GtkWidget* window = gtk_application_window_new(app);
    gtk_widget_set_name(window, settings.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
    // On a GtkWindow the size request is the minimum the window can be resized to.
    gtk_widget_set_size_request(window, settings.minWidth, settings.minHeight);
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), settings.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window), settings.closable);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);

    // The content manager is ours so the bridge can add its handler and scripts before the first load.
    GObjectPtr<WebKitUserContentManager> contentManager(webkit_user_content_manager_new());
    GObjectPtr<WebKitNetworkSession> session = persistentSession(config);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "network-session", session.get(),
                                              "user-content-manager", contentManager.get(),
                                              "is-controlled-by-automation", options.controlledByAutomation,
                                              nullptr));
    theWebView = WEBKIT_WEB_VIEW(view);
    gtk_window_set_child(GTK_WINDOW(window), view);

    installBridge(contentManager.get(), theWebView, config);

    installWindowActions(GTK_WINDOW(window), theWebView);
    applyWindowIcon(GTK_WINDOW(window), config.windowIconRgba, config.windowIconSize);
    if (settings.centred) centreOnScreen(GTK_WINDOW(window), settings.width, settings.height);

    // No window is left after a close, so GtkApplication ends the loop; drop our pointers first.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         theWindow = nullptr;
                         theWebView = nullptr;
                     }),
                     nullptr);

    theWindow = GTK_WINDOW(window);
    webkit_web_view_load_uri(theWebView, options.entryUrl.c_str());
    gtk_window_present(theWindow);
    gtk_widget_grab_focus(view);
    return theWindow;
}

WebKitWebView* mainWebView() { return theWebView; }

}  // namespace rirozu::gtk
