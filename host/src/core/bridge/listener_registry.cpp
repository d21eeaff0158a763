/*
 * Keeps listener records in one list in registration order, with ids from a counter that clear
 * leaves alone, so a late unlisten for a forgotten record cannot remove a newer one.
 */
#include "core/bridge/listener_registry.h"

#include <algorithm>

namespace rirozu {

ListenerId ListenerRegistry::listen(std::string event) {
  ListenerId id = nextId_++;
  listeners_.push_back({id, std::move(event)});
  return id;
}

void ListenerRegistry::unlisten(std::string_view event, ListenerId id) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
}

std::vector<ListenerId> ListenerRegistry::idsForEmitToAll(std::string_view event) const {
  std::vector<ListenerId> ids;
  for (const auto& l : listeners_) {
    if (l.event == event) ids.push_back(l.id);
  }
  return ids;
}

void ListenerRegistry::clear() { listeners_.clear(); }

}  // namespace rirozu
