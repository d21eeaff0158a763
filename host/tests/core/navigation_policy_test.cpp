/*
 * Checks the verdict on where a URL may load: in the window, in the system's opener or nowhere.
 * judgeNavigation first matters for the pages' own origins, then falls back to the opener scope,
 * while judgeNewWindow takes no origins and so has only the scope to go by. Each table row states
 * both verdicts for one URL.
 */
#include "core/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rirozu {
namespace {

const std::vector<std::string> kScope{"mailto:*", "tel:*", "http://*", "https://*"};
// The second origin names a port, so the same address on port 1421, or with no port, counts as
// foreign.
const std::vector<std::string> kPages{"rirozu-app://localhost", "http://127.0.0.1:5173"};

struct NavigationCase {
  std::string url;
  NavigationVerdict navigation;
  NavigationVerdict newWindow;
};

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, StaysOnThePagesOriginsGoesToTheOpenerInScopeOrIsIgnored) {
  EXPECT_EQ(judgeNavigation(GetParam().url, kPages, kScope), GetParam().navigation) << GetParam().url;
  EXPECT_EQ(judgeNewWindow(GetParam().url, kScope), GetParam().newWindow) << GetParam().url;
}

using enum NavigationVerdict;
INSTANTIATE_TEST_SUITE_P(
    Table, Navigation,
    ::testing::Values(NavigationCase{"rirozu-app://localhost/index.html", Allow, Ignore},
                      NavigationCase{"RIROZU-APP://LocalHost/projects/42?x=1#y", Allow, Ignore},
                      NavigationCase{"http://127.0.0.1:5173/", Allow, OpenExternally},
                      // the same host on another port, or another host behind user information, is foreign
                      NavigationCase{"http://127.0.0.1:1421/", OpenExternally, OpenExternally},
                      NavigationCase{"http://127.0.0.1/", OpenExternally, OpenExternally},
                      NavigationCase{"rirozu-app://localhost@example.com/", Ignore, Ignore},
                      NavigationCase{"rirozu-app://localhost.example.com/", Ignore, Ignore},
                      NavigationCase{"https://example.com/login?state=a%20b", OpenExternally, OpenExternally},
                      NavigationCase{"mailto:team@example.com", OpenExternally, OpenExternally},
                      NavigationCase{"tel:+4930123", OpenExternally, OpenExternally},
                      NavigationCase{"HTTPS://example.com/", Ignore, Ignore},
                      NavigationCase{"file:///etc/passwd", Ignore, Ignore},
                      NavigationCase{"ftp://example.com/", Ignore, Ignore},
                      NavigationCase{"about:blank", Ignore, Ignore},
                      NavigationCase{"data:text/html,<b>x</b>", Ignore, Ignore},
                      NavigationCase{"blob:rirozu-app://localhost/5f0c", Ignore, Ignore},
                      NavigationCase{"rirozu://auth/callback?code=a&state=b", Ignore, Ignore},
                      NavigationCase{std::string("https://example.com/\0x", 21), Ignore, Ignore},
                      NavigationCase{"", Ignore, Ignore}));

// The scope is empty, so Allow can only come from the origin comparison. Port 80 for http and 443
// for https equal no port at all, whichever side spells it out.
TEST(Navigation, ADefaultPortIsTheSameOrigin) {
  EXPECT_EQ(judgeNavigation("http://example.com:80/a", {"http://example.com"}, {}), NavigationVerdict::Allow);
  EXPECT_EQ(judgeNavigation("https://example.com/a", {"https://example.com:443"}, {}), NavigationVerdict::Allow);
}

}  // namespace
}  // namespace rirozu
