#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/bridge_commands.h"
#include "core/glib_ptr.h"
#include "core/host_config.h"
#include "core/outcome.h"
#include "gtk/desktop/desktop_appearance.h"
#include "gtk/desktop/desktop_notifications.h"
#include "gtk/object_ties.h"
#include "gtk/page/bridge/bridge_transport.h"
#include "gtk/page/page_events.h"
#include "gtk/window/window_language.h"

namespace rirozu::gtk {

// The running application: it owns the configuration, the GtkApplication, the web context, the main window with
// its web view, the page's events and the bridge. GLib callbacks receive it as their user data. Main
// thread only.
class ShellApplication {
 public:
  ShellApplication(HostConfig config, bool automation);
  ~ShellApplication();

  ShellApplication(const ShellApplication&) = delete;
  ShellApplication& operator=(const ShellApplication&) = delete;

  // Registers with the session bus; the primary instance then starts up (asset scheme, automation, menu).
  // Refused with GLib's error text when registration fails.
  Outcome<void> registerWithSession();

  // Runs the event loop with the (null-terminated) arguments; returns the exit status.
  int run(std::vector<char*>& args);

  const HostConfig& config() const { return config_; }
  GtkApplication* application() const { return app_.get(); }

  // The main window's web view; the window is made and shown first if it does not exist yet.
  WebKitWebView* showMainWindow();

 private:
  static void onStartup(GApplication*, gpointer host);
  static void onActivate(GApplication*, gpointer host);
  static void onWindowDestroyed(GtkWidget*, gpointer host);

  void createMainWindow();

  const HostConfig config_;
  const bool automation_;
  const UrlOpener openUrl_;
  GlibPtr<GtkApplication> app_;
  PageEvents pageEvents_;
  // Made at start-up, by the primary instance only.
  std::unique_ptr<WindowLanguage> language_;
  // Made at start-up, by the primary instance only.
  std::unique_ptr<AppearanceFollower> appearance_;
  // Made at start-up, by the primary instance only.
  GlibPtr<WebKitWebContext> context_;
  // Owned by GTK; both go when the window is closed.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<DesktopNotifications> notifications_;
  const Notifier notify_;
  const LanguageFollower followLanguage_;
  std::unique_ptr<BridgeTransport> bridge_;
  SignalConnection startup_;
  SignalConnection activate_;
  SignalConnection windowDestroyed_;
};

}  // namespace rirozu::gtk
