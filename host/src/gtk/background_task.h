#pragma once

#include <functional>

namespace rirozu::gtk {

// Runs `work` on GLib's worker thread pool, then `done` on the main context. `work` must not touch GTK or WebKit.
void runOffMainThread(std::function<void()> work, std::function<void()> done);

}  // namespace rirozu::gtk
