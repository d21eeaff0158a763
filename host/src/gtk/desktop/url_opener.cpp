#include "gtk/desktop/url_opener.h"

#include <memory>

namespace rirozu::gtk {

namespace {

struct Launch {
  std::string url;
  GlibPtr<GAppLaunchContext> context;
  std::function<void(Outcome<void>)> done;
};

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &raw)) {
    launch->done(Outcome<void>{});
    return;
  }
  const GlibError error(raw);
  launch->done(Refusal{"Failed to open url " + launch->url + ": " + (error ? error->message : "unknown error")});
}

}  // namespace

void openUrlWithDefaultHandler(std::string url, GlibPtr<GAppLaunchContext> context,
                               std::function<void(Outcome<void>)> done) {
  // GIO starts the handler from its desktop entry without a shell, so the URL is never read as an option, and
  // the handler is detached: it does not stay a child of the host.
  auto* launch = new Launch{std::move(url), std::move(context), std::move(done)};
  g_app_info_launch_default_for_uri_async(launch->url.c_str(), launch->context.get(), nullptr, onLaunched, launch);
}

}  // namespace rirozu::gtk
