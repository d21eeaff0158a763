#include "gtk/window/window_state.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/glib_ptr.h"
#include "core/host_config.h"
#include "core/small_file.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kGroup = "window";
// Larger than any screen: a number beyond it is not a size this window had.
constexpr int kLargest = 1 << 15;
// A few hundred bytes are written; anything much larger is not this program's file.
constexpr std::size_t kLargestStateFile = 64 * 1024;
// Writes wait this long after the last change: a drag of the window's edge is one write, not hundreds.
constexpr guint kWriteDelayMs = 1000;
constexpr const char* kStateKey = "rirozu-window-state";

using KeyFile = GlibPtr<GKeyFile, &g_key_file_unref>;

std::string stateFile() {
  const GlibText path(
      g_build_filename(g_get_user_state_dir(), std::string(kApplicationIdentifier).c_str(), "window.ini", nullptr));
  return path.get();
}

void warn(const std::string& path, const std::string& why) {
  g_warning("ignoring the window state in %s: %s", path.c_str(), why.c_str());
}

std::optional<WindowState> readState() {
  const std::string path = stateFile();
  const auto contents = readSmallRegularFile(path, kLargestStateFile);
  if (!contents.ok()) {
    warn(path, contents.refusal().text);
    return std::nullopt;
  }
  if (!contents.value()) return std::nullopt;
  const KeyFile file(g_key_file_new());
  GError* raw = nullptr;
  const std::string& text = *contents.value();
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &raw)) {
    const GlibError error(raw);
    warn(path, error ? error->message : "unreadable");
    return std::nullopt;
  }
  WindowState state;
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
  if (state.width <= 0 || state.height <= 0 || state.width > kLargest || state.height > kLargest) {
    warn(path, "the size is not one a window can have");
    return std::nullopt;
  }
  // The language is optional: the page tells it again at once.
  const GlibText language(g_key_file_get_string(file.get(), kGroup, "language", nullptr));
  if (language) state.language = language.get();
  return state;
}

std::string keyFileText(const WindowState& state) {
  const KeyFile file(g_key_file_new());
  g_key_file_set_integer(file.get(), kGroup, "width", state.width);
  g_key_file_set_integer(file.get(), kGroup, "height", state.height);
  g_key_file_set_boolean(file.get(), kGroup, "maximised", state.maximised);
  g_key_file_set_boolean(file.get(), kGroup, "fullscreen", state.fullscreen);
  if (!state.language.empty()) g_key_file_set_string(file.get(), kGroup, "language", state.language.c_str());
  const GlibText text(g_key_file_to_data(file.get(), nullptr, nullptr));
  return text.get();
}

// The window's state as it is now, and what of it is on disk.
struct KeptState {
  KeptState() = default;
  KeptState(const KeptState&) = delete;
  KeptState& operator=(const KeptState&) = delete;
  ~KeptState() {
    if (pendingWrite) g_source_remove(pendingWrite);
  }

  WindowState state;
  std::string written;
  guint pendingWrite = 0;
  std::array<SignalConnection, 3> connections;
};

void writeState(KeptState& kept) {
  if (kept.pendingWrite) g_source_remove(kept.pendingWrite);
  kept.pendingWrite = 0;
  std::string text = keyFileText(kept.state);
  if (text == kept.written) return;
  const std::string path = stateFile();
  const GlibText folder(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) return;
  // Written beside and renamed into place, so a reader, or a crash midway, never sees half a file. Losing the
  // state only costs the next start its size; nothing to tell the user.
  if (g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                               G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr))
    kept.written = std::move(text);
}

void writeSoon(KeptState& kept) {
  if (kept.pendingWrite) g_source_remove(kept.pendingWrite);
  kept.pendingWrite = g_timeout_add(
      kWriteDelayMs,
      +[](gpointer data) -> gboolean {
        auto* kept = static_cast<KeptState*>(data);
        kept->pendingWrite = 0;
        writeState(*kept);
        return G_SOURCE_REMOVE;
      },
      &kept);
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
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, kLargest, kLargest};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

void onSizeAllocate(GtkWidget* widget, GdkRectangle*, gpointer data) {
  auto& kept = *static_cast<KeptState*>(data);
  // The size to come back to: the one the user gave, not the maximised or full-screen one.
  if (kept.state.maximised || kept.state.fullscreen) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  if (width == kept.state.width && height == kept.state.height) return;
  kept.state.width = width;
  kept.state.height = height;
  writeSoon(kept);
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& kept = *static_cast<KeptState*>(data);
  const bool maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  const bool fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (maximised == kept.state.maximised && fullscreen == kept.state.fullscreen) return FALSE;
  kept.state.maximised = maximised;
  kept.state.fullscreen = fullscreen;
  writeSoon(kept);
  return FALSE;
}

void onDestroy(GtkWidget*, gpointer data) { writeState(*static_cast<KeptState*>(data)); }

}  // namespace

const std::optional<WindowState>& rememberedWindowState() {
  static const std::optional<WindowState> state = readState();
  return state;
}

void keepWindowState(GtkWindow* window, int minWidth, int minHeight, std::string_view language) {
  auto owned = std::make_unique<KeptState>();
  WindowState& state = owned->state;
  state.language = language;
  gtk_window_get_default_size(window, &state.width, &state.height);
  if (const auto& saved = rememberedWindowState()) {
    GdkRectangle area = workArea(window);
    // The size is the content's; the title bar (the header bar) comes on top of it.
    int titleBar = 0;
    if (GtkWidget* bar = gtk_window_get_titlebar(window)) gtk_widget_get_preferred_height(bar, nullptr, &titleBar);
    area.height -= titleBar;
    state.width = std::clamp(saved->width, minWidth, std::max(minWidth, area.width));
    state.height = std::clamp(saved->height, minHeight, std::max(minHeight, area.height));
    gtk_window_set_default_size(window, state.width, state.height);
    // Until the window manager confirms, the first allocations are the maximised or full-screen ones.
    state.maximised = saved->maximised;
    state.fullscreen = saved->fullscreen;
    if (saved->maximised) gtk_window_maximize(window);
    if (saved->fullscreen) gtk_window_fullscreen(window);
  }
  KeptState* kept = &tieToObject(window, kStateKey, std::move(owned));
  kept->connections[0] = SignalConnection(window, "size-allocate", G_CALLBACK(onSizeAllocate), kept);
  kept->connections[1] = SignalConnection(window, "window-state-event", G_CALLBACK(onWindowState), kept);
  kept->connections[2] = SignalConnection(window, "destroy", G_CALLBACK(onDestroy), kept);
}

void windowLanguageChanged(GtkWindow* window, std::string_view language) {
  auto* kept = tiedState<KeptState>(window, kStateKey);
  if (!kept) return;
  kept->state.language = language;
  writeSoon(*kept);
}

}  // namespace rirozu::gtk
