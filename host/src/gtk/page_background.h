#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace rirozu::gtk {

// Follows the desktop's light or dark preference and its high contrast, live: from the desktop portal's
// appearance setting (or GNOME's own settings) into GTK's dark preference and theme, which the web view
// turns into the page's prefers-color-scheme and prefers-contrast. Initialises libhandy; call once at start-up,
// before any other use of it. Where the desktop publishes no preference, GTK's own setting decides.
void followDesktopAppearance();

// Until the web process draws its first frame the view draws nothing and the window shows through: both take
// the page's background colour in the current scheme (the style sheet's --page, light or dark), and follow a
// later switch, so the page never flashes in on another colour. Only the window's content is painted.
void paintPageBackground(GtkWindow* window, WebKitWebView* view);

}  // namespace rirozu::gtk
