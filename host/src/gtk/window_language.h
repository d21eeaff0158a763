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

// Follows the `lang` attribute of the page's root element, read in the bridge's isolated world of documents from
// `pageOrigin`; `changed` runs after each switch, while `window` exists.
void followPageLanguage(WebKitUserContentManager* contentManager, WebKitWebView* view, std::string pageOrigin,
                        GtkWindow* window, std::function<void()> changed);

}  // namespace rirozu::gtk
