#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rirozu {

using ListenerId = std::uint64_t;

// Host-side listener records of one web view. Used on the main thread only.
class ListenerRegistry {
 public:
  // Records a listener and returns its id, never reused within this registry.
  ListenerId listen(std::string event);

  // Removes the record; an unknown id (or one registered under another event) is no error.
  void unlisten(std::string_view event, ListenerId id);

  // The ids of the listeners for `event` that an emission to every listener reaches, in registration order.
  std::vector<ListenerId> idsForEmitToAll(std::string_view event) const;

  // Forgets every record (a new document starts with none); ids keep counting.
  void clear();

  std::size_t size() const { return listeners_.size(); }

 private:
  struct Listener {
    ListenerId id;
    std::string event;
  };
  std::vector<Listener> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace rirozu
