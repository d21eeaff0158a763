#include "gtk/window_placement.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>

namespace rirozu::gtk {

GObjectPtr<GdkTexture> iconTexture(std::span<const std::uint8_t> rgba, int size) {
    GBytes* bytes = g_bytes_new_static(rgba.data(), rgba.size());
    GObjectPtr<GdkTexture> texture(
        gdk_memory_texture_new(size, size, GDK_MEMORY_R8G8B8A8, bytes, static_cast<gsize>(size) * 4));
    g_bytes_unref(bytes);
    return texture;
}

namespace {

struct Geometry {
    int width;
    int height;
    bool placed;
};

void onRealizeIcon(GtkWidget* widget, gpointer data) {
    auto* texture = static_cast<GdkTexture*>(data);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    if (!GDK_IS_TOPLEVEL(surface)) return;
    GList list{texture, nullptr, nullptr};
    gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), &list);
}

#ifdef GDK_WINDOWING_X11
void moveToCentre(GtkWidget* widget, const Geometry& size) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (!surface || !GDK_IS_X11_DISPLAY(display)) return;
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
    if (!monitor) {
        GListModel* monitors = gdk_display_get_monitors(display);
        if (g_list_model_get_n_items(monitors) == 0) return;
        monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
        g_object_unref(monitor);  // the list keeps it alive
    }
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int x = area.x + std::max(0, (area.width - size.width) / 2);
    const int y = area.y + std::max(0, (area.height - size.height) / 2);
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Window xid = gdk_x11_surface_get_xid(surface);
    // Program-specified position, so window managers that honour hints keep it.
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    XGetWMNormalHints(xdisplay, xid, hints, &supplied);
    hints->flags |= PPosition;
    hints->x = x;
    hints->y = y;
    XSetWMNormalHints(xdisplay, xid, hints);
    XFree(hints);
    XMoveWindow(xdisplay, xid, x, y);
}
#endif

}  // namespace

void applyWindowIcon(GtkWindow* window, std::span<const std::uint8_t> rgba, int size) {
    if (rgba.size() != static_cast<size_t>(size) * size * 4 || size <= 0) return;
    GObjectPtr<GdkTexture> texture = iconTexture(rgba, size);
    g_signal_connect_data(window, "realize", G_CALLBACK(onRealizeIcon), g_object_ref(texture.get()),
                          [](gpointer data, GClosure*) { g_object_unref(data); }, G_CONNECT_AFTER);
}

void centreOnScreen(GtkWindow* window, int width, int height) {
#ifdef GDK_WINDOWING_X11
    // Moved before mapping (realize) and again on the first map, since GTK rewrites the size hints
    // then; later maps (after minimising) keep wherever the user put the window.
    auto* geometry = new Geometry{width, height, false};
    g_object_set_data_full(G_OBJECT(window), "rirozu-centre", geometry, [](gpointer p) { delete static_cast<Geometry*>(p); });
    for (const char* signal : {"realize", "map"}) {
        g_signal_connect_after(window, signal, G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                                   auto* g = static_cast<Geometry*>(data);
                                   if (g->placed) return;
                                   moveToCentre(widget, *g);
                                   if (gtk_widget_get_mapped(widget)) g->placed = true;
                               }),
                               geometry);
    }
#else
    (void)window;
    (void)width;
    (void)height;
#endif
}

}  // namespace rirozu::gtk
