#include "gtk/url_delivery.h"

#include "core/launch_delivery.h"
#include "core/url_text.h"
#include "gtk/bridge_transport.h"

namespace rirozu::gtk {

namespace {

constexpr std::string_view kUrlOpenedEvent = "url-opened";

void onOpen(GApplication* app, GFile** files, gint count, const gchar*, gpointer) {
  // At start-up `open` comes instead of `activate`, so the window is made (or presented) first.
  g_application_activate(app);
  UrlList urls;
  urls.reserve(static_cast<std::size_t>(count));
  for (gint i = 0; i < count; ++i) {
    g_autofree char* uri = g_file_get_uri(files[i]);
    urls.push_back(writeOutUrl(uri));
  }
  deliverLaunchUrls(
      std::move(urls), [](const UrlList& list) { emitToAllListeners(kUrlOpenedEvent, list); }, launchUrlStore());
}

}  // namespace

void connectUrlDelivery(GtkApplication* app, const HostConfig&) {
  g_signal_connect(app, "open", G_CALLBACK(onOpen), nullptr);
}

}  // namespace rirozu::gtk
