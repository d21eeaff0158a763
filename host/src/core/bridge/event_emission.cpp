/*
 * Builds the JSON message for an emission; both forms end in textsEmissionJson, so they share one
 * layout.
 */
#include "core/bridge/event_emission.h"

#include <nlohmann/json.hpp>

namespace rirozu {

std::string emissionJson(std::string_view event, const std::vector<ListenerId>& ids, const UrlList& payload) {
  return textsEmissionJson(event, ids, payload.texts());
}

std::string textsEmissionJson(std::string_view event, const std::vector<ListenerId>& ids,
                              const std::vector<std::string>& payload) {
  nlohmann::json message{{"event", event}, {"ids", ids}, {"payload", payload}};
  // Invalid UTF-8 in a name or text becomes U+FFFD; the default handler would throw.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace rirozu
