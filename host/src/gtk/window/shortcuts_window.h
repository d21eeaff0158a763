#pragma once

#include <gtk/gtk.h>

namespace rirozu::gtk {

// Builds the keyboard-shortcuts window in the current language and sets it as `window`'s help overlay: titled,
// its search button named, and each shortcut a named stop in a list named by its group, so that the keyboard
// alone reaches it and a screen reader reads it.
void buildShortcutsWindow(GtkApplicationWindow* window);

}  // namespace rirozu::gtk
