#include "core/navigation_policy.h"

#include <glib.h>

#include <optional>

#include "core/bridge/url_scope.h"
#include "core/glib_ptr.h"

namespace rirozu {

namespace {

// The origin of an absolute URL with a host, as scheme://host[:port] in lower case; none for any other text.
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

}  // namespace

NavigationVerdict judgeNavigation(std::string_view url, const std::vector<std::string>& pageOrigins,
                                  const std::vector<std::string>& openerScope) {
  if (const auto origin = originOf(url)) {
    for (const std::string& page : pageOrigins) {
      if (originOf(page) == origin) return NavigationVerdict::Allow;
    }
  }
  return judgeNewWindow(url, openerScope);
}

NavigationVerdict judgeNewWindow(std::string_view url, const std::vector<std::string>& openerScope) {
  // The opener takes a C string: a URL holding NUL would open something else.
  if (url.find('\0') == std::string_view::npos && isInOpenerScope(openerScope, url))
    return NavigationVerdict::OpenExternally;
  return NavigationVerdict::Ignore;
}

}  // namespace rirozu
