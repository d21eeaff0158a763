#pragma once

#include <gtk/gtk.h>

namespace rirozu::gtk {

// GTK 4 has no window positioning. On X11 the host moves its own surface to the centre of its
// monitor when it is realised; on Wayland the compositor places windows and this does nothing.
void centreOnScreen(GtkWindow* window, int width, int height);

}  // namespace rirozu::gtk
