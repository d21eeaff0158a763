#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <span>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

// An image of non-premultiplied RGBA pixels (size × size × 4 bytes, which must outlive it).
GlibPtr<GdkPixbuf> iconPixbuf(std::span<const std::uint8_t> rgba, int size);

// Sets the window's icon from compiled-in pixels (X11 shows it; Wayland takes icons from the
// desktop file instead).
void applyWindowIcon(GtkWindow* window, std::span<const std::uint8_t> rgba, int size);

}  // namespace rirozu::gtk
