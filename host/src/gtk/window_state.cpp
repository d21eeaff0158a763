/*
 * Remembers the window's size, its maximised and full-screen flags and the language between runs,
 * in a key file under the user's state folder. rememberedWindowState reads the file once per
 * process, and keepWindowState applies the result to a new window. From then on one WindowState,
 * owned by the window, is kept up to date by the size and state handlers and written back when the
 * window is destroyed. A file that cannot be used costs a warning, and the window then keeps the
 * default size its creator gave it.
 */
#include "gtk/window_state.h"

#include <algorithm>
#include <cstdio>

#include "core/glib_ptr.h"
#include "core/host_config.h"
#include "gtk/window_language.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kGroup = "window";
// Larger than any screen: a number beyond it is not a size this window had.
constexpr int kLargest = 1 << 15;

using KeyFile = GlibPtr<GKeyFile, &g_key_file_unref>;

std::string stateFile() {
  const GlibText path(
      g_build_filename(g_get_user_state_dir(), std::string(kApplicationIdentifier).c_str(), "window.ini", nullptr));
  return path.get();
}

void warn(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "warning: ignoring the window state in %s: %s\n", path.c_str(), why.c_str());
}

// All or nothing: the four size and state keys must be present and readable, or none of them is
// used. A file that does not exist is the normal first start and gives no warning.
std::optional<WindowState> readState() {
  const std::string path = stateFile();
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return std::nullopt;
  const KeyFile file(g_key_file_new());
  GError* raw = nullptr;
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, &raw)) {
    const GlibError error(raw);
    warn(path, error ? error->message : "unreadable");
    return std::nullopt;
  }
  WindowState state;
  // One slot for each read, because GLib wants the error to be null on entry. The getters return 0
  // or FALSE on failure, so only the error tells a missing key from a stored zero or false.
  GError* errors[4] = {};
  state.width = g_key_file_get_integer(file.get(), kGroup, "width", &errors[0]);
  state.height = g_key_file_get_integer(file.get(), kGroup, "height", &errors[1]);
  state.maximised = g_key_file_get_boolean(file.get(), kGroup, "maximised", &errors[2]);
  state.fullscreen = g_key_file_get_boolean(file.get(), kGroup, "fullscreen", &errors[3]);
  for (GError* e : errors) {
    const GlibError error(e);
    if (error) {
      warn(path, error->message);
      return std::nullopt;
    }
  }
  // 32768 is still accepted, 32769 is not. Checking here keeps negative and absurd numbers away
  // from the clamp in keepWindowState.
  if (state.width <= 0 || state.height <= 0 || state.width > kLargest || state.height > kLargest) {
    warn(path, "the size is not one a window can have");
    return std::nullopt;
  }
  // The language is optional: the page tells it again at once.
  const GlibText language(g_key_file_get_string(file.get(), kGroup, "language", nullptr));
  if (language) state.language = language.get();
  return state;
}

void writeState(const WindowState& state) {
  const std::string path = stateFile();
  const GlibText folder(g_path_get_dirname(path.c_str()));
  // Also succeeds when the folder is already there; a new one is open to the user alone.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) return;
  const KeyFile file(g_key_file_new());
  g_key_file_set_integer(file.get(), kGroup, "width", state.width);
  g_key_file_set_integer(file.get(), kGroup, "height", state.height);
  g_key_file_set_boolean(file.get(), kGroup, "maximised", state.maximised);
  g_key_file_set_boolean(file.get(), kGroup, "fullscreen", state.fullscreen);
  // Left out when empty, so that the next start finds no key rather than an empty language.
  if (!state.language.empty()) g_key_file_set_string(file.get(), kGroup, "language", state.language.c_str());
  // Losing the state only costs the next start its size; nothing to tell the user.
  g_key_file_save_to_file(file.get(), path.c_str(), nullptr);
}

// The work area of the monitor the window will open on (the pointer's, as GTK centres there).
GdkRectangle workArea(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  // The first monitor is the last resort, when neither the pointer nor the primary monitor gave
  // one. With no monitor at all the area keeps kLargest on both sides, so an ordinary saved size
  // is not cut down.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, kLargest, kLargest};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

void onSizeAllocate(GtkWidget* widget, GdkRectangle*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  // The size to come back to: the one the user gave, not the maximised or full-screen one.
  if (state->maximised || state->fullscreen) return;
  // Asked of the window instead of taken from the allocation, which can include the header bar and
  // shadows. This is the size that gtk_window_set_default_size takes back on the next start, so
  // the window does not grow from run to run.
  gtk_window_get_size(GTK_WINDOW(widget), &state->width, &state->height);
}

// Keeps the two flags that onSizeAllocate looks at before it records a size. Returning FALSE lets
// the event go on to other handlers.
gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  state->maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  state->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void onDestroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);

  // Taken at the end of the run, since setWindowLanguage may have changed it since the start.
  // writeState then stores it with the last size and flags.
  state->language = std::string(windowLanguage());
  writeState(*state);
}

}  // namespace

// The static is filled on the first call and not read again, so what writeState saves later shows
// up in the next process, not in this one.
const std::optional<WindowState>& rememberedWindowState() {
  static const std::optional<WindowState> state = readState();
  return state;
}

void keepWindowState(GtkWindow* window, int minWidth, int minHeight) {
  auto* state = new WindowState;
  // The starting value when nothing was saved, so the caller sets the window's default size before
  // this call.
  gtk_window_get_default_size(window, &state->width, &state->height);
  if (const auto& saved = rememberedWindowState()) {
    GdkRectangle area = workArea(window);
    // The size is the content's; the title bar (the header bar) comes on top of it.
    int titleBar = 0;
    // The null skips the minimum height; the natural one is what gets subtracted.
    if (GtkWidget* bar = gtk_window_get_titlebar(window)) gtk_widget_get_preferred_height(bar, nullptr, &titleBar);
    area.height -= titleBar;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With a work area 1080 high, a title bar of 47 and a minimum of 600, a saved height
    // of 1400 becomes 1033; if just 500 were free, it would become 600.
    state->width = std::clamp(saved->width, minWidth, std::max(minWidth, area.width));
    state->height = std::clamp(saved->height, minHeight, std::max(minHeight, area.height));
    gtk_window_set_default_size(window, state->width, state->height);
    // Until the window manager confirms, the first allocations are the maximised or full-screen ones.
    state->maximised = saved->maximised;
    state->fullscreen = saved->fullscreen;
    if (saved->maximised) gtk_window_maximize(window);
    if (saved->fullscreen) gtk_window_fullscreen(window);
  }
  // Object data is released when the window is finalised, after "destroy" has run, so onDestroy
  // can still read the state.
  g_object_set_data_full(G_OBJECT(window), "rirozu-window-state", state,
                         [](gpointer data) { delete static_cast<WindowState*>(data); });
  g_signal_connect(window, "size-allocate", G_CALLBACK(onSizeAllocate), state);
  g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), state);
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), state);
}

}  // namespace rirozu::gtk
