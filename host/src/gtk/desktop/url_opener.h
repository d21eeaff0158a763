#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "core/glib_ptr.h"
#include "core/outcome.h"

namespace rirozu::gtk {

// Opens `url` with the system's default handler for its scheme, started with `context` (its display, startup
// notification and environment). Call on the main thread; `done` runs there as soon as the handler has been
// started: done, or refused with a text describing the failure.
void openUrlWithDefaultHandler(std::string url, GlibPtr<GAppLaunchContext> context,
                               std::function<void(Outcome<void>)> done);

}  // namespace rirozu::gtk
