/*
 * Filters unacceptable startup texts out of a request's dictionary. checkPlatformData walks the
 * entries once, puts those with a startup key to whyRefused, and builds a new dictionary only if
 * at least one was dropped.
 */
#include "core/platform_data.h"

#include <algorithm>

namespace rirozu {

namespace {

bool isStartupTextKey(const char* key) {
  return std::find(std::begin(kStartupTextKeys), std::end(kStartupTextKeys), std::string_view(key)) !=
         std::end(kStartupTextKeys);
}

// Why the value of a startup key may not reach the toolkit, or nothing when it may.
std::string whyRefused(const char* key, GVariant* value) {
  // The type comes first because g_variant_get_string may only be called on a string type.
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return std::string(key) + " (not text)";
  gsize length = 0;
  const char* text = g_variant_get_string(value, &length);
  // Empty means accepted, so a refusal must always return some text.
  if (isAcceptableStartupText(std::string_view(text, length))) return {};
  return std::string(key) + " (" + std::to_string(length) + " bytes)";
}

}  // namespace

bool isAcceptableStartupText(std::string_view text) {
  // Checked first, so an oversized text is never scanned.
  if (text.size() > kMaxStartupTextBytes) return false;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

CheckedPlatformData checkPlatformData(GVariant* data) {
  CheckedPlatformData checked;
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT)) return checked;
  // Only the startup keys are read: every other entry is copied by reference, whatever its size.
  const gsize entries = g_variant_n_children(data);
  std::vector<GlibPtr<GVariant, &g_variant_unref>> kept;
  kept.reserve(entries);
  for (gsize i = 0; i < entries; ++i) {
    GlibPtr<GVariant, &g_variant_unref> entry(g_variant_get_child_value(data, i));
    const char* key = nullptr;
    GVariant* boxed = nullptr;
    // "&s" borrows the key from the entry, which must therefore stay alive while key is used; "v"
    // hands out a new reference, which value releases.
    g_variant_get(entry.get(), "{&sv}", &key, &boxed);
    const GlibPtr<GVariant, &g_variant_unref> value(boxed);
    if (isStartupTextKey(key)) {
      if (std::string why = whyRefused(key, value.get()); !why.empty()) {
        checked.dropped.push_back(std::move(why));
        continue;
      }
    }
    kept.push_back(std::move(entry));
  }
  if (checked.dropped.empty()) return checked;
  std::vector<GVariant*> children;
  for (const auto& entry : kept) children.push_back(entry.get());
  // The explicit element type is needed when no entry is left, as an empty array has no child to
  // infer it from. The array takes its own references, so kept may let go of its own.
  checked.replacement.reset(
      g_variant_ref_sink(g_variant_new_array(G_VARIANT_TYPE("{sv}"), children.data(), children.size())));
  return checked;
}

}  // namespace rirozu
