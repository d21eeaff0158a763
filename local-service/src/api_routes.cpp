/*
 * Takes an API request through a fixed series of checks and then hands it to World, whose reply is
 * sent as JSON. The path comes first, then the method, the bearer token and the body, and the
 * first failure answers the request. An unknown path therefore gives 404 even without a token. The
 * menu upload leaves this sequence after authentication and deals with its body itself.
 */
#include "api_routes.hpp"

#include "menu_upload.hpp"
#include "replies.hpp"

#include <optional>

namespace rirozu::local {
namespace {

// 65536 bytes; a body of exactly this size still passes. The menu upload is not held to it here.
constexpr std::size_t kMaxJsonBody = 64 * 1024;

enum class Op { Exchange, Projects, Project, MailerLite, CreateDraft, Draft, Publish, Menu };

struct Route {
  Op op;
  const char* method;
};

// Matches by segment count and fixed names. The count is tested before a segment is read, which
// keeps the indexing in range, and the variable segment, such as the project id in seg[3], is left
// for answerApi to pass on.
std::optional<Route> findRoute(const std::vector<std::string>& seg) {
  const std::size_t n = seg.size();
  const bool dc = n >= 2 && seg[1] == "desktop-control";
  if (dc && n == 4 && seg[2] == "auth" && seg[3] == "exchange") return Route{Op::Exchange, "POST"};
  if (dc && n == 3 && seg[2] == "projects") return Route{Op::Projects, "GET"};
  if (dc && n == 4 && seg[2] == "projects") return Route{Op::Project, "GET"};
  if (dc && n == 4 && seg[2] == "integrations" && seg[3] == "mailerlite") return Route{Op::MailerLite, "POST"};
  if (dc && n == 3 && seg[2] == "drafts") return Route{Op::CreateDraft, "POST"};
  if (dc && n == 4 && seg[2] == "drafts") return Route{Op::Draft, "GET"};
  if (dc && n == 5 && seg[2] == "drafts" && seg[4] == "publish") return Route{Op::Publish, "POST"};
  if (n == 3 && seg[1] == "client-control" && seg[2] == "menu-ai") return Route{Op::Menu, "POST"};
  return std::nullopt;
}

// Searches within the header, so a value with parameters such as "application/json; charset=utf-8"
// is accepted too.
bool isJsonRequest(const httplib::Request& req) {
  return req.get_header_value("Content-Type").find("application/json") != std::string::npos;
}

}  // namespace

void answerApi(World& world, const std::string& origin, const httplib::Request& req, const Body& body,
               httplib::Response& res, const std::vector<std::string>& seg) {
  const std::optional<Route> route = findRoute(seg);
  if (!route) return sendError(res, 404, "not_found", "No such endpoint.");
  if (req.method != route->method) {
    // A 405 reply has to name the permitted method in Allow; each route here has exactly one.
    res.set_header("Allow", route->method);
    return sendError(res, 405, "method_not_allowed", std::string("Use ") + route->method + ".");
  }

  std::string account;
  // The exchange is reached without a token; all other routes need an account before they go on.
  if (route->op != Op::Exchange) {
    const std::string auth = req.get_header_value("Authorization");
    std::optional<std::string> found;
    // rfind with position 0 tests for a prefix only, and 7 is the length of "Bearer " including
    // its space.
    if (auth.rfind("Bearer ", 0) == 0) found = world.accountForToken(auth.substr(7));
    if (!found) {
      res.set_header("WWW-Authenticate", "Bearer");
      return sendError(res, 401, "unauthenticated", "Authentication required.");
    }
    account = *found;
  }

  // Must come before the JSON checks, which would refuse an upload for its size or content type.
  if (route->op == Op::Menu) return answerMenuUpload(world, body, res, account);

  Json json;
  if (req.method == "POST") {
    if (body.raw.size() > kMaxJsonBody)
      return sendError(res, 413, "payload_too_large", "The request body is too large.");
    // Publishing may come without a body; then neither the content type nor the JSON is checked.
    const bool emptyPublish = route->op == Op::Publish && body.raw.empty();
    if (!emptyPublish) {
      if (!isJsonRequest(req))
        return sendError(res, 415, "unsupported_media_type", "Send the request body as application/json.");
      // With false as the third argument a syntax error gives a discarded value instead of an
      // exception.
      json = Json::parse(body.raw, nullptr, false);
      if (json.is_discarded()) return sendError(res, 400, "invalid_json", "The request body is not valid JSON.");
    }
    if (route->op == Op::Publish && !emptyPublish && !json.is_object())
      return sendError(res, 400, "invalid_request", "The request body must be a JSON object.");
  }

  switch (route->op) {
    case Op::Exchange: return sendJson(res, world.exchange(json));
    case Op::Projects: return sendJson(res, world.listProjects(account));
    case Op::Project: return sendJson(res, world.getProject(account, seg[3]));
    case Op::MailerLite: return sendJson(res, world.connectMailerLite(account, json));
    case Op::CreateDraft: return sendJson(res, world.createDraft(account, json, origin));
    case Op::Draft: return sendJson(res, world.getDraft(account, seg[3], origin));
    case Op::Publish: return sendJson(res, world.publishDraft(account, seg[3], origin));
    // Answered above already; the case keeps the switch complete over Op.
    case Op::Menu: break;
  }
}

}  // namespace rirozu::local
