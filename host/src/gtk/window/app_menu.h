#pragma once

#include <gtk/gtk.h>

#include <string>
#include "core/glib_ptr.h"

#include "core/host_config.h"

namespace rirozu::gtk {

// Registers the shell's resources (the shortcuts window, gtk/help-overlay.ui). Before the application starts up.
void registerShellResources();

// The application's actions (About, Quit) and the keys of every action of the application and its window.
// `config` outlives `app`.
void installApplicationActions(GtkApplication* app, const HostConfig& config);

// The window's own actions: full screen and close.
void installWindowActions(GtkWindow* window);

// The primary menu (Keyboard Shortcuts, About) in the window's current language.
GlibPtr<GMenu> primaryMenu(const HostConfig& config);

// "About Rirozu Control" in the window's current language: the menu item's and the About window's title.
std::string aboutTitle(const HostConfig& config);

}  // namespace rirozu::gtk
