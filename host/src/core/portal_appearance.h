#pragma once

#include <glib.h>

#include <optional>

namespace rirozu {

// What the desktop states about its appearance through the portal's settings. Unset: it states nothing.
struct DesktopAppearance {
  std::optional<bool> prefersDark;   // org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 no preference
  std::optional<bool> highContrast;  // org.gnome.desktop.a11y.interface high-contrast

  bool operator==(const DesktopAppearance&) const = default;
};

// The namespaces to ask the portal for (ReadAll's argument, NULL-terminated).
extern const char* const kAppearanceNamespaces[];

// From ReadAll's answer, `(a{sa{sv}})`. Anything else, or values of an unexpected type, state nothing.
DesktopAppearance appearanceFromSettings(GVariant* answer);

// Takes in one SettingChanged, `(ssv)`. False when it is not about the appearance.
bool takeSettingChange(DesktopAppearance& appearance, GVariant* change);

}  // namespace rirozu
