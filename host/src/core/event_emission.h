#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/launch_url_store.h"
#include "core/listener_registry.h"

namespace rirozu {

// The message that tells one page to dispatch an emission to the listeners `ids`:
// {"event": name, "ids": [...], "payload": [...]}.
std::string emissionJson(std::string_view event, const std::vector<ListenerId>& ids, const UrlList& payload);

}  // namespace rirozu
