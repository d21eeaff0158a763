#include "core/bridge/url_text.h"

#include "core/glib_ptr.h"

namespace rirozu {

std::string writeOutUrl(const char* text) {
  if (!text) return {};
  // ENCODED keeps percent-escapes as they came: a decoded "%26" would otherwise become a query separator.
  const GlibPtr<GUri, &g_uri_unref> uri(g_uri_parse(text, G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return text;
  const GlibText written(g_uri_to_string(uri.get()));
  return written ? written.get() : text;
}

}  // namespace rirozu
