#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/host_config.h"

namespace rirozu::gtk {

// The window "main" and its web view; GTK owns both (the application holds the window).
struct MainWindow {
  GtkWindow* window;
  WebKitWebView* view;
  // The view's content manager, for the bridge's handler and scripts.
  WebKitUserContentManager* contentManager;
};

// Builds the main window from its settings: size, minimum size, icon, centring, menu bar, window actions, and
// a web view in `context`. Nothing is loaded or shown yet. `controlledByAutomation`: the view is constructed
// for WebKitWebDriver.
MainWindow buildMainWindow(GtkApplication* app, WebKitWebContext* context, const HostConfig& config,
                           bool controlledByAutomation);

}  // namespace rirozu::gtk
