/*
 * Two decisions that depend on their arguments alone: which route the given facts lead to, and
 * whether a body must be escaped there.
 */
#include "core/notification_route.h"

namespace rirozu {

NotificationRoute notificationRoute(const NotificationRouteFacts& facts) {
  if (facts.backendVariable == "portal" && facts.portalsInUse) return NotificationRoute::Portal;
  if (facts.backendVariable == "gtk" && facts.gnomeServerRunning) return NotificationRoute::GnomeServer;
  if (facts.backendVariable == "freedesktop") return NotificationRoute::Freedesktop;
  // Also reached when the named back end cannot serve: "gtk" without GNOME's server but with
  // portals in use gives Portal.
  if (facts.portalsInUse) return NotificationRoute::Portal;
  if (facts.gnomeServerRunning) return NotificationRoute::GnomeServer;
  return NotificationRoute::Freedesktop;
}

bool bodyNeedsEscaping(NotificationRoute route, ServerBodyMarkup freedesktopServer) {
  switch (route) {
    case NotificationRoute::GnomeServer: return false;
    case NotificationRoute::Freedesktop: return freedesktopServer != ServerBodyMarkup::PlainText;
    case NotificationRoute::Portal: return true;
  }
  // Only a value outside the enumeration gets here, and it is escaped.
  return true;
}

}  // namespace rirozu
