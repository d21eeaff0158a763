#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/host_config.h"

namespace rirozu::gtk {

struct MainWindowOptions {
    // The URL the web view loads first.
    std::string entryUrl;
    // Test automation: the view must be constructed as controlled by automation.
    bool controlledByAutomation = false;
};

// Creates the window "main" with its web view (once; later calls return the existing window).
GtkWindow* createMainWindow(GtkApplication* app, const HostConfig& config, const MainWindowOptions& options);

// The main window's web view, or nullptr before it exists.
WebKitWebView* mainWebView();

}  // namespace rirozu::gtk
