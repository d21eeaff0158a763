/*
 * Wraps raw RGBA bytes in a pixbuf without copying them and makes it the window's icon, provided
 * their count fits the square.
 */
#include "gtk/window/window_icon.h"

namespace rirozu::gtk {

GlibPtr<GdkPixbuf> iconPixbuf(std::span<const std::uint8_t> rgba, int size) {
  const GlibPtr<GBytes, &g_bytes_unref> bytes(g_bytes_new_static(rgba.data(), rgba.size()));
  return GlibPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4));
}

void applyWindowIcon(GtkWindow* window, std::span<const std::uint8_t> rgba, int size) {
  // Size 16 needs 16 × 16 × 4 = 1024 bytes.
  if (rgba.size() != static_cast<size_t>(size) * size * 4 || size <= 0) return;
  gtk_window_set_icon(window, iconPixbuf(rgba, size).get());
}

}  // namespace rirozu::gtk
