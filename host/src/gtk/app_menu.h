#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/host_config.h"

namespace rirozu::gtk {

// The application menu (About, Quit; File, Edit, View, Window) and its app-level actions.
void installApplicationMenu(GtkApplication* app, const HostConfig& config);

// The window-level actions the menu names: editing commands on the web view, full screen,
// minimise, close.
void installWindowActions(GtkWindow* window, WebKitWebView* view);

}  // namespace rirozu::gtk
