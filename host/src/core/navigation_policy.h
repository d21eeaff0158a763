#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rirozu {

// What becomes of a navigation of the main window's page, or of a request for a new window.
enum class NavigationVerdict {
  Allow,           // a page of the window's own origin, shown in the window
  OpenExternally,  // handed to the system's opener, as `open_external` would
  Ignore,          // nothing happens
};

// A navigation stays in the window only within `pageOrigins` (scheme://host[:port], as the window's pages are
// served); a URL in the opener's scope goes to the opener; anything else is ignored. A new window is never made,
// so for one `pageOrigins` count for nothing.
NavigationVerdict judgeNavigation(std::string_view url, const std::vector<std::string>& pageOrigins,
                                  const std::vector<std::string>& openerScope);
NavigationVerdict judgeNewWindow(std::string_view url, const std::vector<std::string>& openerScope);

}  // namespace rirozu
