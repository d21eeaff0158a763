#include "service.hpp"

#include "pages.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <variant>

namespace rirozu::local {
namespace {

constexpr std::size_t kWorkers = 256;
constexpr std::size_t kMaxPayload = 16 * 1024 * 1024;
constexpr std::size_t kMaxJsonBody = 64 * 1024;
constexpr std::size_t kMaxImage = 8 * 1024 * 1024;
constexpr std::size_t kLogLimit = 1000;
constexpr std::size_t kMaxParts = 64;
constexpr const char* kCallback = "rirozu://auth/callback";
constexpr const char* kFaultHeader = "X-Local-Service-Fault";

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

bool allowedOrigin(const std::string& origin) {
  if (origin == "rirozu-app://localhost") return true;
  static const std::regex loopback(R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?$)");
  return std::regex_match(origin, loopback);
}

void applyCors(const httplib::Request& req, httplib::Response& res) {
  if (res.has_header("Access-Control-Allow-Origin")) return;
  const std::string origin = req.get_header_value("Origin");
  if (!res.has_header("Vary")) res.set_header("Vary", "Origin");
  if (allowedOrigin(origin)) res.set_header("Access-Control-Allow-Origin", origin);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    const int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string rawPath(const httplib::Request& req) {
  const std::string& target = req.target.empty() ? req.path : req.target;
  return target.substr(0, target.find('?'));
}

// Path segments, each percent-decoded, so an encoded "/" stays inside its segment.
std::optional<std::vector<std::string>> segments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  if (path.empty() || path[0] != '/') return std::nullopt;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    auto decoded = percentDecode(path.substr(start, end - start));
    if (!decoded) return std::nullopt;
    out.push_back(std::move(*decoded));
    start = end + 1;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::string urlEncode(const std::string& s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool isJsonRequest(const httplib::Request& req) {
  return req.get_header_value("Content-Type").find("application/json") != std::string::npos;
}

std::string lowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string mediaTypeOf(const std::string& contentType) {
  std::string type = lowerAscii(contentType.substr(0, contentType.find(';')));
  type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
  return type;
}

bool looksLike(const std::string& mediaType, const std::string& bytes) {
  if (mediaType == "image/png") return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
  if (mediaType == "image/jpeg") return bytes.size() >= 3 && bytes.compare(0, 3, "\xff\xd8\xff") == 0;
  if (mediaType == "image/webp")
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0;
  return false;
}

}  // namespace

LocalService::LocalService(ServiceOptions options) : options_(options), world_(options.draftStepMs) {
  server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_.set_payload_max_length(kMaxPayload);
  server_.set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    if (listenFd_ < 0) listenFd_ = sock;
  });
  route();
}

LocalService::~LocalService() { stop(); }

std::string LocalService::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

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
  server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
    Body body;
    bool ok = true;
    const bool hasBody = req.get_header_value<uint64_t>("Content-Length") > 0 ||
                         req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
    if (!hasBody) {
      body.multipart = req.is_multipart_form_data();
    } else if (req.is_multipart_form_data()) {
      body.multipart = true;
      ok = reader(
          [&](const httplib::MultipartFormData& header) {
            if (body.parts.size() >= kMaxParts) return false;
            body.parts.push_back(header);
            return true;
          },
          [&](const char* data, std::size_t n) {
            body.parts.back().content.append(data, n);
            return true;
          });
    } else {
      ok = reader([&](const char* data, std::size_t n) {
        body.raw.append(data, n);
        return true;
      });
    }
    // The library has set 400 or 413 when it could not read the body.
    if (!ok) {
      if (res.status < 400) res.status = 400;
      return;
    }
    handle(req, body, res);
  });
  server_.Put(".*", any);
  server_.Patch(".*", any);
  server_.Delete(".*", any);
  server_.Options(".*", any);

  // Errors the library raises itself (bad multipart, oversized body) get the same JSON shape.
  server_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (res.has_header(kFaultHeader)) return httplib::Server::HandlerResponse::Unhandled;
    applyCors(req, res);
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    switch (res.status) {
      case 413: sendError(res, 413, "payload_too_large", "The request body is too large."); break;
      case 400: sendError(res, 400, "bad_request", "The request could not be read."); break;
      default:
        sendError(res, res.status, "error", "Request failed (" + std::to_string(res.status) + ").");
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  server_.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    sendError(res, 500, "internal", "The local service failed on this request.");
    applyCors(req, res);
  });
}

const httplib::MultipartFormData* Body::part(const std::string& name) const {
  for (const auto& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

void LocalService::record(const httplib::Request& req, const Body& body) {
  Json entry{{"method", req.method}, {"path", req.target}, {"target", req.target}};
  Json headers = Json::object();
  for (const auto& [name, value] : req.headers) {
    const std::string key = lowerAscii(name);
    if (key == "remote_addr" || key == "remote_port" || key == "local_addr" || key == "local_port") continue;
    headers[key] = value;
  }
  entry["headers"] = std::move(headers);
  if (body.multipart) {
    Json parts = Json::array();
    for (const auto& part : body.parts) {
      Json p{{"name", part.name}, {"size", part.content.size()}};
      if (!part.filename.empty()) p["filename"] = part.filename;
      if (!part.content_type.empty()) p["contentType"] = part.content_type;
      if (part.filename.empty()) p["value"] = part.content;
      parts.push_back(std::move(p));
    }
    entry["parts"] = std::move(parts);
  } else if (body.raw.size() <= kMaxJsonBody) {
    entry["body"] = body.raw;
  } else {
    entry["bodySize"] = body.raw.size();
  }
  std::lock_guard lock(logMutex_);
  requestLog_.push_back(std::move(entry));
  if (requestLog_.size() > kLogLimit) requestLog_.pop_front();
}

void LocalService::handle(const httplib::Request& req, const Body& body, httplib::Response& res) {
  const std::string path = rawPath(req);
  const auto seg = segments(path);

  if (path.rfind("/__control/", 0) == 0) {
    if (!options_.control || !seg) {
      sendError(res, 404, "not_found", "No such endpoint.");
    } else {
      handleControl(req, body, res, *seg);
    }
    applyCors(req, res);
    return;
  }
  if (options_.control) record(req, body);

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

  if (req.method == "OPTIONS") {
    const std::string origin = req.get_header_value("Origin");
    if (allowedOrigin(origin)) {
      res.status = 204;
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Accept");
      res.set_header("Access-Control-Max-Age", "600");
      res.set_header("Vary", "Origin");
    } else {
      sendError(res, 403, "origin_not_allowed", "This origin may not call the service.");
    }
    return;
  }

  if (!seg) {
    sendError(res, 400, "bad_path", "The request path is not correctly percent-encoded.");
  } else if (!seg->empty() && (*seg)[0] == "api") {
    handleApi(req, body, res, *seg);
  } else if (seg->size() == 2 && ((*seg)[0] == "de" || (*seg)[0] == "en") && (*seg)[1] == "login") {
    handleLogin(req, body, res, (*seg)[0]);
  } else if (req.method == "GET" && seg->size() >= 3 && ((*seg)[0] == "de" || (*seg)[0] == "en") &&
             (*seg)[1] == "dashboard") {
    const auto& s = *seg;
    if (s.size() == 3 && (s[2] == "client-control" || s[2] == "billing")) {
      sendHtml(res, 200, dashboardPage(s[0], s[2]));
    } else if (s.size() == 6 && s[2] == "client-control" && s[3] == "drafts" && s[5] == "preview") {
      sendHtml(res, 200, dashboardPage(s[0], "preview"));
    } else {
      sendHtml(res, 404, messagePage(s[0], "404", "No such page."));
    }
  } else if (req.method == "GET" && seg->empty()) {
    sendHtml(res, 200,
             messagePage("en", "Rirozu local service",
                         "Stand-in of the Rirozu service for demos and tests. Sign in at /de/login or /en/login."));
  } else {
    sendError(res, 404, "not_found", "No such endpoint.");
  }
  applyCors(req, res);
}

void LocalService::handleLogin(const httplib::Request& req, const Body& body, httplib::Response& res,
                               const std::string& locale) {
  const bool de = locale == "de";
  // GET carries the parameters in the query, the form's POST in a urlencoded body.
  httplib::Params params = req.params;
  if (req.method == "POST") {
    params.clear();
    httplib::detail::parse_query_text(body.raw, params);
  }
  const auto param = [&](const char* name) {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  };
  LoginRequest login{locale, param("callback"), param("state"), param("codeChallenge"), param("codeChallengeMethod")};
  std::string problem;
  if (login.callback != kCallback) {
    problem = de ? "Unbekannte Rücksprungadresse." : "Unknown callback address.";
  } else if (login.state.empty() || login.state.size() > 512) {
    problem = de ? "Der Parameter state fehlt." : "The state parameter is missing.";
  } else if (login.codeChallengeMethod != "S256") {
    problem = de ? "Nur die Challenge-Methode S256 wird unterstützt." : "Only the challenge method S256 is supported.";
  } else if (login.codeChallenge.size() != 43 ||
             login.codeChallenge.find_first_not_of(
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos) {
    problem = de ? "Die Code-Challenge ist ungültig." : "The code challenge is not valid.";
  }
  if (!problem.empty()) {
    sendHtml(res, 400, messagePage(locale, de ? "Anmeldung nicht möglich" : "Cannot sign in", problem));
    return;
  }
  if (req.method == "GET") {
    sendHtml(res, 200, loginPage(login, world_.accounts()));
    return;
  }
  if (req.method != "POST") {
    sendError(res, 405, "method_not_allowed", "Use GET or POST.");
    return;
  }
  std::string location = std::string(kCallback) + "?";
  if (param("decision") == "cancel") {
    location += "error=access_denied&state=" + urlEncode(login.state);
  } else {
    const std::string account = params.count("account") ? param("account") : "demo";
    const auto accounts = world_.accounts();
    if (std::none_of(accounts.begin(), accounts.end(), [&](const auto& a) { return a.key == account; })) {
      sendHtml(res, 400, messagePage(locale, de ? "Anmeldung nicht möglich" : "Cannot sign in",
                                     de ? "Unbekanntes Konto." : "Unknown account."));
      return;
    }
    const std::string code = world_.createCode(account, login.codeChallenge, login.state, login.callback);
    location += "code=" + urlEncode(code) + "&state=" + urlEncode(login.state);
  }
  res.status = 303;
  res.set_header("Location", location);
  res.set_header("Cache-Control", "no-store");
}

void LocalService::handleApi(const httplib::Request& req, const Body& body, httplib::Response& res,
                             const std::vector<std::string>& seg) {
  enum class Op { Exchange, Projects, Project, MailerLite, CreateDraft, Draft, Publish, Menu };
  struct Route {
    Op op;
    const char* method;
  };
  std::optional<Route> route;
  const std::size_t n = seg.size();
  const bool dc = n >= 2 && seg[1] == "desktop-control";
  if (dc && n == 4 && seg[2] == "auth" && seg[3] == "exchange") route = Route{Op::Exchange, "POST"};
  else if (dc && n == 3 && seg[2] == "projects") route = Route{Op::Projects, "GET"};
  else if (dc && n == 4 && seg[2] == "projects") route = Route{Op::Project, "GET"};
  else if (dc && n == 4 && seg[2] == "integrations" && seg[3] == "mailerlite") route = Route{Op::MailerLite, "POST"};
  else if (dc && n == 3 && seg[2] == "drafts") route = Route{Op::CreateDraft, "POST"};
  else if (dc && n == 4 && seg[2] == "drafts") route = Route{Op::Draft, "GET"};
  else if (dc && n == 5 && seg[2] == "drafts" && seg[4] == "publish") route = Route{Op::Publish, "POST"};
  else if (n == 3 && seg[1] == "client-control" && seg[2] == "menu-ai") route = Route{Op::Menu, "POST"};

  if (!route) return sendError(res, 404, "not_found", "No such endpoint.");
  if (req.method != route->method) {
    res.set_header("Allow", route->method);
    return sendError(res, 405, "method_not_allowed", std::string("Use ") + route->method + ".");
  }

  std::string account;
  if (route->op != Op::Exchange) {
    const std::string auth = req.get_header_value("Authorization");
    std::optional<std::string> found;
    if (auth.rfind("Bearer ", 0) == 0) found = world_.accountForToken(auth.substr(7));
    if (!found) {
      res.set_header("WWW-Authenticate", "Bearer");
      return sendError(res, 401, "unauthenticated", "Authentication required.");
    }
    account = *found;
  }

  if (route->op == Op::Menu) return handleMenu(body, res, account);

  Json json;
  if (req.method == "POST") {
    if (body.raw.size() > kMaxJsonBody) return sendError(res, 413, "payload_too_large", "The request body is too large.");
    const bool emptyPublish = route->op == Op::Publish && body.raw.empty();
    if (!emptyPublish) {
      if (!isJsonRequest(req))
        return sendError(res, 415, "unsupported_media_type", "Send the request body as application/json.");
      json = Json::parse(body.raw, nullptr, false);
      if (json.is_discarded()) return sendError(res, 400, "invalid_json", "The request body is not valid JSON.");
    }
    if (route->op == Op::Publish && !emptyPublish && !json.is_object())
      return sendError(res, 400, "invalid_request", "The request body must be a JSON object.");
  }

  const std::string origin = this->origin();
  switch (route->op) {
    case Op::Exchange: return sendJson(res, world_.exchange(json));
    case Op::Projects: return sendJson(res, world_.listProjects(account));
    case Op::Project: return sendJson(res, world_.getProject(account, seg[3]));
    case Op::MailerLite: return sendJson(res, world_.connectMailerLite(account, json));
    case Op::CreateDraft: return sendJson(res, world_.createDraft(account, json, origin));
    case Op::Draft: return sendJson(res, world_.getDraft(account, seg[3], origin));
    case Op::Publish: return sendJson(res, world_.publishDraft(account, seg[3], origin));
    case Op::Menu: break;
  }
}

void LocalService::handleMenu(const Body& body, httplib::Response& res, const std::string& account) {
  if (!body.multipart) return sendError(res, 415, "unsupported_media_type", "Send the menu as multipart/form-data.");
  const auto text = [&](const char* name) -> std::optional<std::string> {
    const auto* part = body.part(name);
    if (!part || !part->filename.empty()) return std::nullopt;
    return part->content;
  };
  const auto projectId = text("projectId");
  const auto menuType = text("menuType");
  if (!projectId || projectId->empty()) return sendError(res, 422, "invalid_project", "The projectId part is missing.");
  if (!menuType) return sendError(res, 422, "invalid_menu_type", "The menuType part is missing.");
  const auto* image = body.part("image");
  if (!image || image->filename.empty())
    return sendError(res, 422, "missing_image", "Attach a photo of the menu as the file part image.");
  const std::string type = mediaTypeOf(image->content_type);
  if (type != "image/jpeg" && type != "image/png" && type != "image/webp")
    return sendError(res, 415, "unsupported_image", "The photo must be a JPEG, PNG or WebP image.");
  if (image->content.size() > kMaxImage) return sendError(res, 413, "image_too_large", "The photo is larger than 8 MB.");
  if (image->content.empty()) return sendError(res, 422, "empty_image", "The photo is empty.");
  if (!looksLike(type, image->content))
    return sendError(res, 422, "invalid_image", "The file is not a readable " + type + " image.");
  sendJson(res, world_.prepareMenu(account, {*projectId, *menuType, text("sourceText").value_or(""), image->filename,
                                             type, image->content.size()}));
}

void LocalService::handleControl(const httplib::Request& req, const Body& raw, httplib::Response& res,
                                 const std::vector<std::string>& seg) {
  const std::string what = seg.size() >= 2 ? seg[1] : "";
  const std::string sub = seg.size() >= 3 ? seg[2] : "";
  Json body = raw.raw.empty() ? Json::object() : Json::parse(raw.raw, nullptr, false);
  if (body.is_discarded()) return sendError(res, 400, "invalid_json", "The control body is not valid JSON.");
  const bool post = req.method == "POST";

  if (what == "reset" && post) {
    world_.reset();
    faults_.clear();
    std::lock_guard lock(logMutex_);
    requestLog_.clear();
    return sendJson(res, {200, Json{{"ok", true}}});
  }
  if (what == "fault" && post && sub.empty()) {
    auto parsed = parseFault(body);
    if (auto* problem = std::get_if<std::string>(&parsed)) return sendError(res, 400, "invalid_fault", *problem);
    const long id = faults_.add(std::get<Fault>(std::move(parsed)));
    return sendJson(res, {200, Json{{"id", id}}});
  }
  if ((what == "faults" && sub == "clear" && post) || (what == "fault" && req.method == "DELETE")) {
    faults_.clear();
    return sendJson(res, {200, Json{{"ok", true}}});
  }
  if (what == "revoke-tokens" && post) {
    world_.revokeTokens();
    return sendJson(res, {200, Json{{"ok", true}}});
  }
  if (what == "draft-step" && post) {
    if (!body.contains("ms") || !body["ms"].is_number_integer() || body["ms"].get<int>() < 0)
      return sendError(res, 400, "invalid_request", "Expected {ms: non-negative integer}.");
    world_.setDraftStepMs(body["ms"].get<int>());
    return sendJson(res, {200, Json{{"ok", true}}});
  }
  if (what == "session" && post) {
    const std::string account = body.value("account", std::string("demo"));
    auto session = world_.issueToken(account);
    if (!session) return sendError(res, 404, "not_found", "No such account.");
    return sendJson(res, {200, *session});
  }
  if (what == "project" && post) return sendJson(res, world_.patchProject(body));
  if (what == "draft" && post) return sendJson(res, world_.patchDraft(body));
  if (what == "requests" && req.method == "GET") {
    std::lock_guard lock(logMutex_);
    Json list = Json::array();
    for (const auto& e : requestLog_) list.push_back(e);
    return sendJson(res, {200, Json{{"requests", std::move(list)}}});
  }
  if (what == "requests" && sub == "clear" && post) {
    std::lock_guard lock(logMutex_);
    requestLog_.clear();
    return sendJson(res, {200, Json{{"ok", true}}});
  }
  sendError(res, 404, "not_found", "No such control endpoint.");
}

}  // namespace rirozu::local
