#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/bridge_commands.h"
#include "core/bridge/listener_registry.h"
#include "core/bridge/url_list.h"
#include "core/glib_ptr.h"
#include "core/host_config.h"
#include "core/outcome.h"
#include "gtk/bridge/bridge_transport.h"
#include "gtk/desktop_notifications.h"

namespace rirozu::gtk {

// The running application: it owns the configuration, the GtkApplication, the web context, the main window with
// its web view, and the bridge's state (listeners, launch URLs). GLib callbacks receive it as their user data. Main
// thread only.
class Host {
 public:
  Host(HostConfig config, bool automation);
  ~Host();

  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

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
  static void onOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer host);
  static void onWindowDestroyed(GtkWidget*, gpointer host);

  void createMainWindow();
  void deliverUrls(UrlList urls);
  // A click on a desktop notification: the window comes forward and the page hears which project it was about.
  void showProject(const std::string& project);

  const HostConfig config_;
  const bool automation_;
  const UrlOpener openUrl_;
  GlibPtr<GtkApplication> app_;
  // Made at start-up, by the primary instance only.
  GlibPtr<WebKitWebContext> context_;
  // Owned by GTK; both go when the window is closed.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ListenerRegistry listeners_;
  std::optional<UrlList> launchUrls_;
  std::unique_ptr<DesktopNotifications> notifications_;
  const Notifier notify_;
  const LanguageFollower followLanguage_;
  std::unique_ptr<BridgeTransport> bridge_;
};

}  // namespace rirozu::gtk
