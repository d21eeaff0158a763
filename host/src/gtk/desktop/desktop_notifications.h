#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <set>
#include <string>

#include "core/bridge/bridge_message.h"
#include "gtk/desktop/notification_server.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

// The page's desktop notifications, through GNotification: at most one per project (a new one replaces it), none
// while the window is active, and all of them withdrawn once it becomes active. Clicking one activates the
// application's action "show-project" with the project, which runs `activated` for a project the page has
// notified about and nothing else (any program on the session bus may activate the action). Each carries the
// application's icon. The body is escaped unless the server is known to read plain text. Main thread only.
class DesktopNotifications {
 public:
  using Activated = std::function<void(const std::string& project)>;

  DesktopNotifications(GApplication* app, Activated activated);
  ~DesktopNotifications();

  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows the notification unless `window` is active; returns whether it was shown.
  bool show(GtkWindow* window, const NotifyCommand& command);

  // Withdraws the notifications as soon as `window` becomes active.
  void follow(GtkWindow* window);

 private:
  static void onActivate(GSimpleAction*, GVariant* project, gpointer self);
  static void onActiveChanged(GtkWindow* window, GParamSpec*, gpointer self);
  void withdrawAll();

  GApplication* app_;
  Activated activated_;
  NotificationServer server_;
  std::set<std::string> shown_;
  // Every project a notification was shown for since the start: the only ones "show-project" takes.
  std::set<std::string> notified_;
  SignalConnection activeChanged_;
};

}  // namespace rirozu::gtk
