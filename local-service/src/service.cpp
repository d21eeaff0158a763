/*
 * Runs the HTTP server and leads its requests through one dispatcher. The routes differ in how
 * they obtain the body; handle() then separates control calls, logs the request, applies a planned
 * fault and picks an answer by the path segments. Many workers run this at once on the same world,
 * fault table and log. bind() must come before serve(); start() does both, with serving on a
 * thread that stop() joins.
 */
#include "service.hpp"

#include "api_routes.hpp"
#include "control_routes.hpp"
#include "cors.hpp"
#include "login_route.hpp"
#include "pages.hpp"
#include "replies.hpp"
#include "url_text.hpp"

#include <sys/socket.h>

#include <chrono>

namespace rirozu::local {
namespace {

// A worker stays with its connection while that is kept alive, and a planned delay sleeps on the
// worker too, so this bounds the connections served at once.
constexpr std::size_t kWorkers = 256;
constexpr std::size_t kMaxPayload = 16 * 1024 * 1024;
// Marks an answer a planned fault wrote, so the error handler leaves it as it is.
constexpr const char* kFaultHeader = "X-Local-Service-Fault";

// The path without its query and with its percent escapes intact: "/a%2Fb?x=1" gives "/a%2Fb". The
// library's own req.path is already decoded, which would turn that escape into a separator.
std::string rawPath(const httplib::Request& req) {
  const std::string& target = req.target.empty() ? req.path : req.target;
  return target.substr(0, target.find('?'));
}

bool isLocale(const std::string& segment) { return segment == "de" || segment == "en"; }

// Relies on handle() for at least three segments with a locale first.
// "/de/dashboard/client-control/drafts/7001/preview" has six; the draft id is not looked up, so
// any id gets the same page.
void answerDashboard(const std::vector<std::string>& s, httplib::Response& res) {
  if (s.size() == 3 && (s[2] == "client-control" || s[2] == "billing")) {
    sendHtml(res, 200, dashboardPage(s[0], s[2]));
  } else if (s.size() == 6 && s[2] == "client-control" && s[3] == "drafts" && s[5] == "preview") {
    sendHtml(res, 200, dashboardPage(s[0], "preview"));
  } else {
    sendHtml(res, 404, messagePage(s[0], "404", "No such page."));
  }
}

}  // namespace

LocalService::LocalService(ServiceOptions options) : options_(options), world_(options.draftStepMs) {
  server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_.set_payload_max_length(kMaxPayload);
  // A custom callback replaces the library's default, so the default is called here first. The
  // descriptor of the first socket is kept for bind().
  server_.set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    if (listenFd_ < 0) listenFd_ = sock;
  });
  route();
}

LocalService::~LocalService() { stop(); }

std::string LocalService::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The library already listens once it has bound; a second listen() on the same socket only changes
// its backlog.
int LocalService::bind() {
  if (options_.port == 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  }
  // The library listens with a tiny backlog; a burst of clients must not wait for SYN retries.
  if (port_ > 0 && listenFd_ >= 0) ::listen(listenFd_, 1024);
  return port_;
}

void LocalService::serve() { server_.listen_after_bind(); }

int LocalService::start() {
  if (bind() < 0) return -1;
  thread_ = std::thread([this] { serve(); });
  return port_;
}

// A thread exists only after start(), so the check lets stop() follow a plain serve() and lets the
// destructor repeat an earlier stop().
void LocalService::stop() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void LocalService::route() {
  const auto any = [this](const httplib::Request& req, httplib::Response& res) {
    Body body;
    body.raw = req.body;
    handle(req, body, res);
  };
  server_.Get(".*", any);
  // With a content reader the library leaves the body unread, so readBody() can collect multipart
  // parts in order. The other routes get a body already read into req.body.
  server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    Body body;
    if (readBody(req, reader, res, body)) handle(req, body, res);
  });
  server_.Put(".*", any);
  server_.Patch(".*", any);
  server_.Delete(".*", any);
  server_.Options(".*", any);

  // Errors the library raises itself (bad multipart, oversized body) get the same JSON shape.
  server_.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        // Must come before applyCors(): a fault planned without CORS has to reach the client
        // without those headers.
        if (res.has_header(kFaultHeader)) return httplib::Server::HandlerResponse::Unhandled;
        applyCors(req, res);
        // Answers from the handlers that already have a body pass through here too when their
        // status is an error; they keep their text.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (res.status) {
          case 413: sendError(res, 413, "payload_too_large", "The request body is too large."); break;
          case 400: sendError(res, 400, "bad_request", "The request could not be read."); break;
          default: sendError(res, res.status, "error", "Request failed (" + std::to_string(res.status) + ").");
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  server_.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    sendError(res, 500, "internal", "The local service failed on this request.");
    applyCors(req, res);
  });
}

void LocalService::handle(const httplib::Request& req, const Body& body, httplib::Response& res) {
  const std::string path = rawPath(req);
  const auto seg = pathSegments(path);

  // Handled before the log and the faults, so a test's own control calls neither show up in the
  // log nor use up a planned fault.
  if (path.rfind("/__control/", 0) == 0) {
    if (!options_.control || !seg) {
      sendError(res, 404, "not_found", "No such endpoint.");
    } else {
      answerControl({world_, faults_, requestLog_}, req, body, res, *seg);
    }
    applyCors(req, res);
    return;
  }
  if (options_.control) requestLog_.record(req, body);

  // A fault without a status only delays: after the sleep the request goes on to its normal
  // answer. With a status, the fault's body replaces that answer.
  if (auto fault = faults_.take(req.method, path)) {
    if (fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault->status) {
      res.status = *fault->status;
      res.set_header(kFaultHeader, std::to_string(fault->id));
      res.set_content(fault->body, fault->contentType);
      if (fault->cors) applyCors(req, res);
      return;
    }
  }

  // Placed after the log and the faults, so preflights are recorded and can be hit by a fault as
  // well.
  if (req.method == "OPTIONS") return answerPreflight(req, res);

  // The tests for a missing or empty list come before any index, since "/" yields no segments at
  // all.
  if (!seg) {
    sendError(res, 400, "bad_path", "The request path is not correctly percent-encoded.");
  } else if (!seg->empty() && (*seg)[0] == "api") {
    answerApi(world_, origin(), req, body, res, *seg);
  } else if (seg->size() == 2 && isLocale((*seg)[0]) && (*seg)[1] == "login") {
    answerLogin(world_, req, body, res, (*seg)[0]);
  } else if (req.method == "GET" && seg->size() >= 3 && isLocale((*seg)[0]) && (*seg)[1] == "dashboard") {
    answerDashboard(*seg, res);
  } else if (req.method == "GET" && seg->empty()) {
    sendHtml(res, 200,
             messagePage("en", "Rirozu local service",
                         "Stand-in of the Rirozu service for demos and tests. Sign in at /de/login or /en/login."));
  } else {
    sendError(res, 404, "not_found", "No such endpoint.");
  }
  applyCors(req, res);
}

}  // namespace rirozu::local
