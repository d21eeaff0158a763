#include "gtk/page/page_events.h"

#include "core/bridge/application_urls.h"
#include "core/bridge/bridge_names.h"
#include "core/bridge/event_emission.h"
#include "core/glib_ptr.h"
#include "core/phase_mark.h"
#include "gtk/page/bridge/bridge_transport.h"

namespace rirozu::gtk {

PageEvents::PageEvents(GApplication* app) : open_(app, "open", G_CALLBACK(onOpen), this) {}

void PageEvents::attach(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
}

void PageEvents::onOpen(GApplication* app, GFile** files, gint count, const gchar*, gpointer data) {
  markPhase("open-received");
  auto* self = static_cast<PageEvents*>(data);
  UrlList urls;
  for (gint i = 0; i < count; ++i) {
    const GlibText uri(g_file_get_uri(files[i]));
    urls.add(uri ? uri.get() : "");
  }
  // The launcher refuses such a request; one that arrives anyway (straight over D-Bus) is dropped, and a window
  // that is open stays where it is.
  if (!checkLaunchUrls(urls.texts()).ok()) {
    if (!self->window_) g_application_activate(app);
    return;
  }
  // At start-up "open" comes instead of "activate", so the window is made (or presented) first.
  g_application_activate(app);
  self->deliverUrls(std::move(urls));
}

void PageEvents::showProject(const std::string& project) {
  if (!window_) return;
  gtk_window_present(window_);
  const std::vector<ListenerId> ids = listeners_.idsForEmitToAll(kHostEventNotificationActivated);
  if (view_ && !ids.empty())
    emitToPage(view_, textsEmissionJson(kHostEventNotificationActivated, ids, std::vector<std::string>{project}));
}

// The page's listeners hear of a delivery, and the list becomes the launch URLs, in one step of the main
// thread: a `launch_urls` answered on this thread never sees a half-done delivery.
void PageEvents::deliverUrls(UrlList urls) {
  const std::vector<ListenerId> ids = listeners_.idsForEmitToAll(kHostEventUrlOpened);
  if (view_ && !ids.empty()) emitToPage(view_, emissionJson(kHostEventUrlOpened, ids, urls));
  launchUrls_ = std::move(urls);
}

}  // namespace rirozu::gtk
