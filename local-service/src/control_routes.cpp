/*
 * Lets a test steer the running service: the second path segment names the command, the third
 * refines it, and the method must fit as well. The body is parsed once before a command is chosen,
 * so malformed JSON gives 400 whatever the command. Commands act directly on the shared World,
 * fault table and request log, and what matches none of them ends in a 404.
 */
#include "control_routes.hpp"

#include "replies.hpp"

#include <string>
#include <variant>

namespace rirozu::local {
namespace {

Reply okReply() { return {200, Json{{"ok", true}}}; }

}  // namespace

void answerControl(ControlTargets targets, const httplib::Request& req, const Body& raw, httplib::Response& res,
                   const std::vector<std::string>& seg) {
  // ControlTargets is passed by value but holds references, so these names reach the caller's own
  // objects.
  auto& [world, faults, log] = targets;
  // Absent segments become empty strings, so the comparisons below need no length checks.
  const std::string what = seg.size() >= 2 ? seg[1] : "";
  const std::string sub = seg.size() >= 3 ? seg[2] : "";
  // An empty body counts as {}, so commands that take no input can be sent without one.
  Json body = raw.raw.empty() ? Json::object() : Json::parse(raw.raw, nullptr, false);
  if (body.is_discarded()) return sendError(res, 400, "invalid_json", "The control body is not valid JSON.");
  const bool post = req.method == "POST";

  // Clears all three together, so that neither faults nor log entries carry over into the next
  // test.
  if (what == "reset" && post) {
    world.reset();
    faults.clear();
    log.clear();
    return sendJson(res, okReply());
  }
  if (what == "fault" && post && sub.empty()) {
    // The result holds either a FaultError or a Fault; once the error is ruled out, the fault can
    // be moved out.
    auto parsed = parseFault(body);
    if (const auto* error = std::get_if<FaultError>(&parsed)) return sendError(res, 400, "invalid_fault", error->text);
    const long id = faults.add(std::get<Fault>(std::move(parsed)));
    return sendJson(res, {200, Json{{"id", id}}});
  }
  // Two spellings of one command: POST to faults/clear or DELETE on fault.
  if ((what == "faults" && sub == "clear" && post) || (what == "fault" && req.method == "DELETE")) {
    faults.clear();
    return sendJson(res, okReply());
  }
  if (what == "revoke-tokens" && post) {
    world.revokeTokens();
    return sendJson(res, okReply());
  }
  if (what == "draft-step" && post) {
    // The order matters: presence is tested before the value is read, and its type before it is
    // converted. 0 is accepted, -1 is not.
    if (!body.contains("ms") || !body["ms"].is_number_integer() || body["ms"].get<int>() < 0)
      return sendError(res, 400, "invalid_request", "Expected {ms: non-negative integer}.");
    world.setDraftStepMs(body["ms"].get<int>());
    return sendJson(res, okReply());
  }
  if (what == "session" && post) {
    // Without an account in the body the session is for "demo".
    const std::string account = body.value("account", std::string("demo"));
    auto session = world.issueToken(account);
    if (!session) return sendError(res, 404, "not_found", "No such account.");
    return sendJson(res, {200, *session});
  }
  if (what == "project" && post) return sendJson(res, world.patchProject(body));
  if (what == "draft" && post) return sendJson(res, world.patchDraft(body));
  if (what == "requests" && req.method == "GET") return sendJson(res, {200, Json{{"requests", log.entries()}}});
  if (what == "requests" && sub == "clear" && post) {
    log.clear();
    return sendJson(res, okReply());
  }
  sendError(res, 404, "not_found", "No such control endpoint.");
}

}  // namespace rirozu::local
