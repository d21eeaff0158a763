#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "core/host_config.h"

namespace rirozu::gtk {

// The window "main" and its web view; GTK owns both (the application holds the window).
struct MainWindow {
  GtkWindow* window;
  WebKitWebView* view;
  // The view's content manager, for the bridge's handler and scripts.
  WebKitUserContentManager* contentManager;
};

// Builds the main window from its settings: a header bar with the primary menu, the page's size and minimum size,
// icon, centring, window actions, and a web view in `context`. Nothing is loaded or shown yet.
// `controlledByAutomation`: the view is constructed for WebKitWebDriver.
// `language`: the window's language now.
MainWindow buildMainWindow(GtkApplication* app, WebKitWebContext* context, const HostConfig& config,
                           bool controlledByAutomation, std::string_view language);

// Sets the window's own texts again in the current language: primary menu, tooltips, accessible names, GTK's
// window buttons and the shortcuts window.
void relabelMainWindow(GtkWindow* window, const HostConfig& config);

}  // namespace rirozu::gtk
