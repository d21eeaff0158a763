/*
 * Sorts navigations by comparing parsed origins, and leaves whatever matches no page to the
 * opener's scope check that new windows get too.
 */
#include "core/navigation_policy.h"

#include "core/bridge/url_scope.h"
#include "core/url_origin.h"

namespace rirozu {

NavigationVerdict judgeNavigation(std::string_view url, const std::vector<std::string>& pageOrigins,
                                  const std::vector<std::string>& openerScope) {
  if (const auto origin = originOf(url)) {
    for (const std::string& page : pageOrigins) {
      // A page origin that does not parse never matches, because origin holds a value here.
      if (originOf(page) == origin) return NavigationVerdict::Allow;
    }
  }
  return judgeNewWindow(url, openerScope);
}

NavigationVerdict judgeNewWindow(std::string_view url, const std::vector<std::string>& openerScope) {
  return mayOpenExternally(openerScope, url) ? NavigationVerdict::OpenExternally : NavigationVerdict::Ignore;
}

}  // namespace rirozu
