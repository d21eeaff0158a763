#pragma once

#include "faults.hpp"
#include "request_body.hpp"
#include "request_log.hpp"
#include "world.hpp"

#include <httplib.h>

#include <vector>

namespace rirozu::local {

// What the test-control endpoints act on.
struct ControlTargets {
  World& world;
  FaultTable& faults;
  RequestLog& log;
};

// /__control/…: reset, faults, token revocation, draft timing, sessions, patches to the demo data
// and the request log. Only served when the service runs with control enabled.
void answerControl(ControlTargets targets, const httplib::Request& req, const Body& body, httplib::Response& res,
                   const std::vector<std::string>& seg);

}  // namespace rirozu::local
