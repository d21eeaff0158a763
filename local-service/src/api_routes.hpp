#pragma once

#include "request_body.hpp"
#include "world.hpp"

#include <httplib.h>

#include <string>
#include <vector>

namespace rirozu::local {

// /api/…: the code exchange, projects, the MailerLite connection, drafts and publishing, and the
// menu upload; every route but the exchange needs a bearer token. `origin` is the service's own,
// for the preview links in drafts.
void answerApi(World& world, const std::string& origin, const httplib::Request& req, const Body& body,
               httplib::Response& res, const std::vector<std::string>& seg);

}  // namespace rirozu::local
