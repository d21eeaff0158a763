#pragma once

#include "request_body.hpp"
#include "world.hpp"

#include <httplib.h>

#include <string>

namespace rirozu::local {

// /{de,en}/login: the sign-in form (GET) and its decision (POST), which sends the browser back to
// the app's callback with a code for the PKCE challenge or with access_denied.
void answerLogin(World& world, const httplib::Request& req, const Body& body, httplib::Response& res,
                 const std::string& locale);

}  // namespace rirozu::local
