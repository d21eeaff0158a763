/*
 * Checks an event name byte by byte and refuses it at the first one outside a fixed ASCII set;
 * explicit ranges keep the answer independent of the locale.
 */
#include "core/bridge/event_name.h"

namespace rirozu {

namespace {
bool isEventNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}
}  // namespace

Outcome<void> checkEventName(std::string_view name) {
  for (char c : name) {
    if (!isEventNameChar(c)) {
      return Refusal{"only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name)};
    }
  }
  return Outcome<void>{};
}

}  // namespace rirozu
