#include "core/notification_route.h"

#include <gtest/gtest.h>

#include <vector>

namespace rirozu {
namespace {

using enum NotificationRoute;

struct RouteCase {
  NotificationRouteFacts facts;
  NotificationRoute expected;
};

TEST(NotificationRoute, IsTheBackEndGLibPicks) {
  const std::vector<RouteCase> cases = {
      {{"", false, false}, Freedesktop},
      {{"", false, true}, GnomeServer},
      {{"", true, true}, Portal},
      // The variable names one; one that cannot serve falls back to GLib's order.
      {{"freedesktop", false, true}, Freedesktop},
      {{"freedesktop", true, true}, Freedesktop},
      {{"gtk", false, true}, GnomeServer},
      {{"gtk", true, true}, GnomeServer},
      {{"gtk", false, false}, Freedesktop},
      {{"portal", false, true}, GnomeServer},
      {{"portal", true, false}, Portal},
      {{"no-such-backend", false, true}, GnomeServer},
  };
  for (const RouteCase& c : cases)
    EXPECT_EQ(notificationRoute(c.facts), c.expected)
        << "GNOTIFICATION_BACKEND=" << c.facts.backendVariable << " portals " << c.facts.portalsInUse
        << " GNOME's server " << c.facts.gnomeServerRunning;
}

struct EscapeCase {
  NotificationRoute route;
  ServerBodyMarkup server;
  bool escaped;
};

TEST(NotificationBody, IsEscapedUnlessTheServerOnTheRouteIsKnownToReadPlainText) {
  const std::vector<EscapeCase> cases = {
      // Before a server started on demand has answered, and after it said it reads markup.
      {Freedesktop, ServerBodyMarkup::Unknown, true},
      {Freedesktop, ServerBodyMarkup::Markup, true},
      {Freedesktop, ServerBodyMarkup::PlainText, false},
      // GNOME's server reads plain text, whatever a freedesktop.org server on the same bus says.
      {GnomeServer, ServerBodyMarkup::Unknown, false},
      {GnomeServer, ServerBodyMarkup::Markup, false},
      // The portal hands the body on to a server it does not name.
      {Portal, ServerBodyMarkup::PlainText, true},
      {Portal, ServerBodyMarkup::Unknown, true},
  };
  for (const EscapeCase& c : cases)
    EXPECT_EQ(bodyNeedsEscaping(c.route, c.server), c.escaped)
        << static_cast<int>(c.route) << " " << static_cast<int>(c.server);
}

}  // namespace
}  // namespace rirozu
