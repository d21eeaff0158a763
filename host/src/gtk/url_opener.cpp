#include "gtk/url_opener.h"

#include <gio/gio.h>

#include <memory>

#include "core/glib_ptr.h"
#include "gtk/background_task.h"
#include "gtk/renderer_fallback.h"

namespace rirozu::gtk {

void openUrlWithDefaultHandler(std::string url, std::function<void(std::optional<std::string>)> done) {
  auto failure = std::make_shared<std::optional<std::string>>();
  auto target = std::make_shared<const std::string>(std::move(url));
  runOffMainThread(
      [failure, target] {
        // GIO starts the handler from its desktop entry without a shell, so the URL is never read as an option,
        // and the handler is detached: it does not stay a child of the host. It gets the user's environment.
        GError* raw = nullptr;
        if (!g_app_info_launch_default_for_uri(target->c_str(), userLaunchContext().get(), &raw)) {
          const GlibError error(raw);
          *failure = "Failed to open url " + *target + ": " + (error ? error->message : "unknown error");
        }
      },
      [failure, done = std::move(done)] { done(*failure); });
}

}  // namespace rirozu::gtk
