#pragma once

#include "request_body.hpp"
#include "world.hpp"

#include <httplib.h>

#include <deque>
#include <mutex>

namespace rirozu::local {

// The latest requests the service was sent, so tests can see exactly what a client asked.
class RequestLog {
 public:
  void record(const httplib::Request& req, const Body& body);
  // The entries, oldest first.
  Json entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<Json> entries_;
};

}  // namespace rirozu::local
