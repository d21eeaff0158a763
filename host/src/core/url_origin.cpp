/*
 * Parses a URL with GLib and rebuilds scheme, host and port as one text that can be compared
 * directly.
 */
#include "core/url_origin.h"

#include <glib.h>

#include "core/glib_ptr.h"

namespace rirozu {

std::optional<std::string> originOf(std::string_view url) {
  const std::string text(url);
  const GlibPtr<GUri, &g_uri_unref> uri(
      g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr));
  if (!uri || !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get())) return std::nullopt;
  const GlibText host(g_ascii_strdown(g_uri_get_host(uri.get()), -1));
  std::string origin = std::string(g_uri_get_scheme(uri.get())) + "://" + host.get();
  if (g_uri_get_port(uri.get()) != -1) origin += ":" + std::to_string(g_uri_get_port(uri.get()));
  return origin;
}

}  // namespace rirozu
