#include "core/url_text.h"

#include <glib.h>

namespace rirozu {

std::string writeOutUrl(const char* text) {
  if (!text) return {};
  // ENCODED keeps percent-escapes as they came: a decoded "%26" would otherwise become a query separator.
  g_autoptr(GUri) uri = g_uri_parse(text, G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return text;
  g_autofree char* written = g_uri_to_string(uri);
  return written ? written : text;
}

}  // namespace rirozu
