#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

namespace rirozu::gtk {

// What the main window keeps across runs: its size (as last seen while neither maximised nor full screen), whether
// it was maximised or full screen, and the language of its own texts. A GLib key file under XDG_STATE_HOME
// ($XDG_STATE_HOME/com.rirozu.Control/window.ini): no schema to install, and it works from the build tree. The
// position is the window manager's.
struct WindowState {
  int width = 0;
  int height = 0;
  bool maximised = false;
  bool fullscreen = false;
  std::string language;
};

// The state of the last run, read once; none on a first start. A file that cannot be read or makes no sense, and
// anything but a regular file of at most 64 KiB in its place, gives none, with one warning on standard error.
const std::optional<WindowState>& rememberedWindowState();

// Gives the window (not yet shown) the remembered size, clamped to the monitor's work area and to `minWidth` by
// `minHeight` (the whole window's), and its maximised and full-screen state; then follows its changes and writes
// them about a second after the last one, and once more when the window goes: a logout or a crash later on loses
// nothing the user did more than a second before.
// `language` is the window's language now.
void keepWindowState(GtkWindow* window, int minWidth, int minHeight, std::string_view language);

// The window's language changed: it is written with the rest.
void windowLanguageChanged(GtkWindow* window, std::string_view language);

}  // namespace rirozu::gtk
