/*
 * Turns raw RGBA bytes into a texture and gives it to the window's surface as its icon. That
 * surface exists only once the window is realized, so the texture waits as the signal's data until
 * then.
 */
#include "gtk/window_icon.h"

namespace rirozu::gtk {

GlibPtr<GdkTexture> iconTexture(std::span<const std::uint8_t> rgba, int size) {
    const GlibPtr<GBytes, &g_bytes_unref> bytes(g_bytes_new_static(rgba.data(), rgba.size()));
    return GlibPtr<GdkTexture>(
        gdk_memory_texture_new(size, size, GDK_MEMORY_R8G8B8A8, bytes.get(), static_cast<gsize>(size) * 4));
}

namespace {

void onRealizeIcon(GtkWidget* widget, gpointer data) {
    auto* texture = static_cast<GdkTexture*>(data);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    // Only a toplevel surface takes an icon list.
    if (!GDK_IS_TOPLEVEL(surface)) return;
    GList list{texture, nullptr, nullptr};
    gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), &list);
}

}  // namespace

void applyWindowIcon(GtkWindow* window, std::span<const std::uint8_t> rgba, int size) {
    // An empty span matches size 0, so the second test is what turns it away.
    if (rgba.size() != static_cast<size_t>(size) * size * 4 || size <= 0) return;
    // The signal keeps the texture until the window goes.
    g_signal_connect_data(window, "realize", G_CALLBACK(onRealizeIcon), iconTexture(rgba, size).release(),
                          [](gpointer data, GClosure*) { g_object_unref(data); }, G_CONNECT_AFTER);
}

}  // namespace rirozu::gtk
