#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <span>

#include "gtk/gobject_ptr.h"

namespace rirozu::gtk {

// A texture from non-premultiplied RGBA pixels (size × size × 4 bytes).
GObjectPtr<GdkTexture> iconTexture(std::span<const std::uint8_t> rgba, int size);

// Sets the window's icon from compiled-in pixels (X11 shows it; Wayland takes icons from the
// desktop file instead).
void applyWindowIcon(GtkWindow* window, std::span<const std::uint8_t> rgba, int size);

// GTK 4 has no window positioning. On X11 the host moves its own surface to the centre of its
// monitor when it is realised; on Wayland the compositor places windows and this does nothing.
void centreOnScreen(GtkWindow* window, int width, int height);

}  // namespace rirozu::gtk
