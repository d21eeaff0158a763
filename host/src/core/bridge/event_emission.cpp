#include "core/bridge/event_emission.h"

#include <nlohmann/json.hpp>

namespace rirozu {

std::string emissionJson(std::string_view event, const std::vector<ListenerId>& ids, const UrlList& payload) {
  nlohmann::json message{{"event", event}, {"ids", ids}, {"payload", payload.texts()}};
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace rirozu
