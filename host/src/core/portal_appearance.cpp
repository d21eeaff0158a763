/*
 * Reads the desktop's dark and high-contrast settings out of the portal's variants. A full answer
 * and a single change notice both end in take, which unwraps the value, matches namespace and key,
 * and writes the field. The full answer fills a fresh record, while a change updates the caller's
 * record in place.
 */
#include "core/portal_appearance.h"

#include <string_view>

#include "core/glib_ptr.h"

namespace rirozu {

namespace {

constexpr std::string_view kAppearance = "org.freedesktop.appearance";
constexpr std::string_view kColorScheme = "color-scheme";
constexpr std::string_view kAccessibility = "org.gnome.desktop.a11y.interface";
constexpr std::string_view kHighContrast = "high-contrast";

using OwnedVariant = GlibPtr<GVariant, &g_variant_unref>;

// Older portals' Read wraps a value in a second variant; a backend may do the same in ReadAll.
OwnedVariant unwrapped(GVariant* value) {
  // Takes a reference of its own, so that the loop can release each wrapper while the caller's
  // value stays untouched.
  OwnedVariant held(g_variant_ref(value));
  while (g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT)) held.reset(g_variant_get_variant(held.get()));
  return held;
}

// Returns whether the setting is known, not whether its value was usable: a known key with a value
// of the wrong type clears the field and still gives true.
bool take(DesktopAppearance& appearance, std::string_view space, std::string_view key, GVariant* raw) {
  const OwnedVariant held = unwrapped(raw);
  GVariant* value = held.get();
  bool known = true;
  if (space == kAppearance && key == kColorScheme) {
    // A wrong type counts as 0, which like any number other than 1 and 2 leaves the preference
    // unset.
    const guint32 scheme = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
    appearance.prefersDark = scheme == 1 ? std::optional(true) : scheme == 2 ? std::optional(false) : std::nullopt;
  } else if (space == kAccessibility && key == kHighContrast) {
    appearance.highContrast = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)
                                  ? std::optional<bool>(g_variant_get_boolean(value))
                                  : std::nullopt;
  } else {
    known = false;
  }
  return known;
}

}  // namespace

// data() serves as a C string here only because both views span whole string literals, which end
// in NUL.
const char* const kAppearanceNamespaces[] = {kAppearance.data(), kAccessibility.data(), nullptr};

DesktopAppearance appearanceFromSettings(GVariant* answer) {
  DesktopAppearance appearance;
  // g_variant_get needs a format that matches the type, so anything else is turned away first.
  if (!answer || !g_variant_is_of_type(answer, G_VARIANT_TYPE("(a{sa{sv}})"))) return appearance;
  GVariantIter* rawSpaces = nullptr;
  g_variant_get(answer, "(a{sa{sv}})", &rawSpaces);
  const GlibPtr<GVariantIter, &g_variant_iter_free> spaces(rawSpaces);
  const char* space = nullptr;
  GVariantIter* entries = nullptr;
  // Each call frees the strings, iterators and values of the previous round, and the last call
  // frees the rest; leaving either loop early would leak them.
  while (g_variant_iter_loop(spaces.get(), "{sa{sv}}", &space, &entries)) {
    const char* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_loop(entries, "{sv}", &key, &value)) take(appearance, space, key, value);
  }
  return appearance;
}

bool takeSettingChange(DesktopAppearance& appearance, GVariant* change) {
  if (!change || !g_variant_is_of_type(change, G_VARIANT_TYPE("(ssv)"))) return false;
  const char* space = nullptr;
  const char* key = nullptr;
  GVariant* rawValue = nullptr;
  // The two names are borrowed from change and valid only as long as it is; the value is a new
  // reference that must be released.
  g_variant_get(change, "(&s&sv)", &space, &key, &rawValue);
  const OwnedVariant value(rawValue);
  return take(appearance, space, key, value.get());
}

}  // namespace rirozu
