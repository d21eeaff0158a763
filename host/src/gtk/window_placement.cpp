/*
 * Centres a window on its monitor under X11, where the host can move its own surface; without the
 * X11 backend centreOnScreen does nothing. centreOnScreen hangs a Geometry on the window and
 * connects one handler to both "realize" and "map". The handler calls moveToCentre, which works
 * out the position and sends it to the X server both as a size hint and as a move. The placed flag
 * in Geometry ends this after the first map.
 */
#include "gtk/window_placement.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>

namespace rirozu::gtk {

namespace {

struct Geometry {
    int width;
    int height;
    bool placed;
};

#ifdef GDK_WINDOWING_X11
// Leaves the window where it is when there is no surface yet, the display is not X11 (a GTK with
// both backends can run on Wayland), or no monitor is known.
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
    // A 1200 wide window on a 1920 wide monitor starts 360 from its left edge. For a window larger
    // than the monitor the difference is negative, and max keeps its top left corner on the
    // monitor. area.x and area.y shift the result to the right monitor when there are several.
    const int x = area.x + std::max(0, (area.width - size.width) / 2);
    const int y = area.y + std::max(0, (area.height - size.height) / 2);
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Window xid = gdk_x11_surface_get_xid(surface);
    // Program-specified position, so window managers that honour hints keep it.
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    // Read first and then changed, because XSetWMNormalHints replaces the whole property: hints
    // already set, such as a minimum size, would otherwise be lost.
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

void centreOnScreen(GtkWindow* window, int width, int height) {
#ifdef GDK_WINDOWING_X11
    // Moved before mapping (realize) and again on the first map, since GTK rewrites the size hints
    // then; later maps (after minimising) keep wherever the user put the window.
    auto* geometry = new Geometry{width, height, false};
    // The window owns the Geometry, so it lives as long as the handlers that point to it.
    g_object_set_data_full(G_OBJECT(window), "rirozu-centre", geometry, [](gpointer p) { delete static_cast<Geometry*>(p); });
    for (const char* signal : {"realize", "map"}) {
        g_signal_connect_after(window, signal, G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                                   auto* g = static_cast<Geometry*>(data);
                                   if (g->placed) return;
                                   moveToCentre(widget, *g);
                                   // At "realize" the window is not mapped yet, so the flag stays
                                   // false and the "map" handler moves it once more.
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
