#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace rirozu::gtk {

// Until the web process draws its first frame the view draws nothing and the window shows through: both take
// the page's background colour in the current scheme (the style sheet's --page, light or dark), and follow a
// later switch, so the page never flashes in on another colour. Only the window's content is painted.
void paintPageBackground(GtkWindow* window, WebKitWebView* view);

}  // namespace rirozu::gtk
