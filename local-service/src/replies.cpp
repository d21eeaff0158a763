#include "replies.hpp"

namespace rirozu::local {

void sendJson(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_header("Cache-Control", "no-store");
  // Texts from multipart fields may hold invalid UTF-8; they must not make the answer fail.
  res.set_content(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  sendJson(res, errorReply(status, code, message));
}

void sendHtml(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
  res.set_content(html, "text/html; charset=utf-8");
}

}  // namespace rirozu::local
