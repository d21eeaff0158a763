#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "core/bridge/listener_registry.h"
#include "core/bridge/url_list.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

// Everything the page hears from the host: its listeners, the URLs the desktop hands over (the application's
// "open") and clicks on its notifications. Main thread only.
class PageEvents {
 public:
  // Takes the application's "open" from now on; `app` outlives this.
  explicit PageEvents(GApplication* app);

  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;

  // The main window and its view, which hear the events from now on; both null once the window is gone.
  void attach(GtkWindow* window, WebKitWebView* view);

  // A click on a desktop notification: the window comes forward and the page hears which project it was about.
  void showProject(const std::string& project);

  // A new web process starts with no delivery.
  void forgetLaunchUrls() { launchUrls_.reset(); }

  ListenerRegistry& listeners() { return listeners_; }
  // The URLs of the latest delivery, none before the first.
  const std::optional<UrlList>& launchUrls() const { return launchUrls_; }

 private:
  static void onOpen(GApplication* app, GFile** files, gint count, const gchar*, gpointer self);
  void deliverUrls(UrlList urls);

  SignalConnection open_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ListenerRegistry listeners_;
  std::optional<UrlList> launchUrls_;
};

}  // namespace rirozu::gtk
