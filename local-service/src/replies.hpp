#pragma once

#include "world.hpp"

#include <httplib.h>

#include <string>

namespace rirozu::local {

// A JSON answer that no cache keeps.
void sendJson(httplib::Response& res, const Reply& reply);
// The error shape every API answer shares: {error: message, code}.
void sendError(httplib::Response& res, int status, const std::string& code, const std::string& message);
// An HTML page that may not be framed and runs no script.
void sendHtml(httplib::Response& res, int status, const std::string& html);

}  // namespace rirozu::local
