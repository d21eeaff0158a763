#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace rirozu::gtk {

// The window's own texts (header bar, menus, dialogs, accessible names, and GTK's own strings in them) speak the
// page's language: German or English. Main thread only.

// Binds the catalogues and starts in the language of the last run, or in German (the page's default). Before any
// widget.
void initWindowLanguage();

// The current language: "de" or "en".
std::string_view windowLanguage();

// Switches gettext to "de" or "en"; any other text is ignored. Returns whether the language changed.
bool setWindowLanguage(std::string_view language);

}  // namespace rirozu::gtk
