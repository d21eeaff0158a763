#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/listener_registry.h"
#include "core/bridge/url_list.h"

namespace rirozu {

// The message that tells one page to dispatch an emission to the listeners `ids`:
// {"event": name, "ids": [...], "payload": [...]}.
std::string emissionJson(std::string_view event, const std::vector<ListenerId>& ids, const UrlList& payload);
// The same with a list of texts as the payload.
std::string textsEmissionJson(std::string_view event, const std::vector<ListenerId>& ids,
                              const std::vector<std::string>& payload);

}  // namespace rirozu
