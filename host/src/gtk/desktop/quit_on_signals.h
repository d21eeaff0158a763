#pragma once

#include <gtk/gtk.h>

namespace rirozu::gtk {

// SIGTERM (a logout, a service manager), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went) end the
// application as closing its windows would, so that what they keep at their end (the window state) is written.
// GLib's signal sources run the quit on the main loop, where it is safe.
void quitOnTerminationSignals(GtkApplication* app);

}  // namespace rirozu::gtk
