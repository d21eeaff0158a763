#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

// Opens `url` with the system's default handler for its scheme, started with `context` (its display, startup
// notification and environment). Call on the main thread; `done` runs there as soon as the handler has been
// started: with none, or with a text describing the failure.
void openUrlWithDefaultHandler(std::string url, GlibPtr<GAppLaunchContext> context,
                               std::function<void(std::optional<std::string>)> done);

}  // namespace rirozu::gtk
