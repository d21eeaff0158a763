/*
 * Decides which web origins may read the service's replies. Preflights are answered in full by
 * answerPreflight, while applyCors adds the headers to other responses; both ask allowedOrigin.
 */
#include "cors.hpp"

#include "replies.hpp"

#include <regex>

namespace rirozu::local {

bool allowedOrigin(const std::string& origin) {
  if (origin == "rirozu-app://localhost") return true;
  static const std::regex loopback(R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?$)");
  return std::regex_match(origin, loopback);
}

void applyCors(const httplib::Request& req, httplib::Response& res) {
  // set_header adds a further header instead of replacing one, so a response that already has it
  // is left alone.
  if (res.has_header("Access-Control-Allow-Origin")) return;
  const std::string origin = req.get_header_value("Origin");
  // Set for refused origins too, since a cache must not reuse one origin's reply for another.
  if (!res.has_header("Vary")) res.set_header("Vary", "Origin");
  if (allowedOrigin(origin)) res.set_header("Access-Control-Allow-Origin", origin);
}

void answerPreflight(const httplib::Request& req, httplib::Response& res) {
  const std::string origin = req.get_header_value("Origin");
  if (!allowedOrigin(origin)) {
    sendError(res, 403, "origin_not_allowed", "This origin may not call the service.");
    return;
  }
  res.status = 204;
  res.set_header("Access-Control-Allow-Origin", origin);
  res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Accept");
  // Browsers may reuse the answer for 600 seconds, ten minutes.
  res.set_header("Access-Control-Max-Age", "600");
  res.set_header("Vary", "Origin");
}

}  // namespace rirozu::local
