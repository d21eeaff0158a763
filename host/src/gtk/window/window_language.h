#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>

namespace rirozu::gtk {

// The window's own texts (header bar, menus, dialogs, accessible names, and GTK's own strings in them) speak the
// page's language, German or English, through LANGUAGE; the programs the host starts keep the user's own. Main
// thread only; one per process.
class WindowLanguage {
 public:
  // Binds the catalogues and starts in `remembered` (the last run's), or in German (the page's default). Before
  // any widget.
  explicit WindowLanguage(std::string_view remembered);

  WindowLanguage(const WindowLanguage&) = delete;
  WindowLanguage& operator=(const WindowLanguage&) = delete;

  // "de" or "en".
  std::string_view current() const { return current_; }

  // Switches gettext to "de" or "en"; any other text is ignored. Returns whether the language changed.
  bool set(std::string_view language);

  // Programs started with `context` get the user's own LANGUAGE (or none), whatever the window speaks.
  void keepUserLanguage(GAppLaunchContext* context) const;

 private:
  // The user's LANGUAGE, as it was before the window set its own.
  const std::optional<std::string> userLanguage_;
  std::string current_;
};

}  // namespace rirozu::gtk
