#pragma once

#include <httplib.h>

#include <string>

namespace rirozu::local {

// The app's own origin and loopback pages (the development server, the browser tests).
bool allowedOrigin(const std::string& origin);

// Lets an allowed origin read the answer, unless the answer already says who may.
void applyCors(const httplib::Request& req, httplib::Response& res);

// Answers a preflight: the methods and headers the API takes, or 403 for a foreign origin.
void answerPreflight(const httplib::Request& req, httplib::Response& res);

}  // namespace rirozu::local
