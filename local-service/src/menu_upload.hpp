#pragma once

#include "request_body.hpp"
#include "world.hpp"

#include <httplib.h>

#include <string>

namespace rirozu::local {

// POST /api/client-control/menu-ai: checks the multipart form (project, menu type, photo) and
// answers with the prepared menu for the signed-in account.
void answerMenuUpload(World& world, const Body& body, httplib::Response& res, const std::string& account);

}  // namespace rirozu::local
