#pragma once

#include <functional>
#include <optional>
#include <string>

namespace rirozu::gtk {

// Opens `url` with the system's default handler for its scheme, off the main thread. `done` runs on the
// main context as soon as the handler has been started: with none, or with a text describing the failure.
void openUrlWithDefaultHandler(std::string url, std::function<void(std::optional<std::string>)> done);

}  // namespace rirozu::gtk
