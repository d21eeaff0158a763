#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace rirozu::gtk {

class Host;

// The application menu (About, Quit; File, Edit, View, Window) and its app-level actions, on the host's application.
void installApplicationMenu(Host& host);

// The window-level actions the menu names: editing commands on the web view, full screen,
// minimise, close.
void installWindowActions(GtkWindow* window, WebKitWebView* view);

}  // namespace rirozu::gtk
