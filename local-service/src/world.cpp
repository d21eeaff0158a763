#include "world.hpp"

#include "ascii.hpp"
#include "crypto.hpp"

#include <algorithm>
#include <ctime>
#include <regex>
#include <sstream>

namespace rirozu::local {
namespace {

constexpr auto kCodeLifetime = std::chrono::minutes(10);
constexpr std::size_t kMaxPromptBytes = 12000;
constexpr const char* kDefaultAccount = "demo";

std::string isoNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
  return out;
}

std::string trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const auto end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

bool isIdentifier(const Json& v) { return v.is_string() || v.is_number_integer() || v.is_number_unsigned(); }

// A module without an entry in allowedActions allows the one action "update".
bool permissionAllows(const Json& record, const std::string& module, const std::string& action) {
  const auto perms = record.find("permissions");
  if (perms == record.end() || !perms->is_object()) return false;
  const auto modules = perms->find("allowedModules");
  if (modules == perms->end() || !modules->is_array()) return false;
  if (std::find(modules->begin(), modules->end(), Json(module)) == modules->end()) return false;
  const auto actions = perms->find("allowedActions");
  if (actions == perms->end() || !actions->is_object() || !actions->contains(module)) return action == "update";
  const Json& list = (*actions)[module];
  return list.is_array() && std::find(list.begin(), list.end(), Json(action)) != list.end();
}

bool subscriptionAllows(const Json& record) {
  const auto sub = record.find("subscription");
  if (sub == record.end() || !sub->is_object()) return false;
  return sub->value("canPublish", false) == true && sub->value("readOnly", false) != true;
}

std::optional<std::string> menuTypeOf(const std::string& module, const std::string& action) {
  if (module == "restaurant_menus" && (action == "weekly" || action == "monthly")) return action;
  return std::nullopt;
}

Json menuFromText(const std::string& menuType, const std::string& text) {
  static const std::regex priced(R"(^(.*?)[\s:\-]+(\d{1,4})(?:[.,](\d{1,2}))?\s*(?:€|EUR|eur)?$)");
  Json items = Json::array();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line) && items.size() < 40) {
    line = trim(line);
    if (line.empty()) continue;
    std::smatch m;
    if (std::regex_match(line, m, priced) && !trim(m[1].str()).empty()) {
      double price = std::stod(m[2].str());
      if (m[3].matched) price += std::stod(m[3].str()) / (m[3].length() == 1 ? 10.0 : 100.0);
      items.push_back({{"name", trim(m[1].str())}, {"description", ""}, {"price", price}});
    } else {
      items.push_back({{"name", line}, {"description", ""}, {"price", nullptr}});
    }
  }
  if (items.empty()) {
    items =
        menuType == "monthly"
            ? Json::array({Json{{"name", "Gänsekeule"}, {"description", "Rotkohl, Klöße"}, {"price", 23.5}},
                           Json{{"name", "Bratapfel"}, {"description", "Vanillesauce"}, {"price", 7}}})
            : Json::array({Json{{"name", "Kürbissuppe"}, {"description", "Kürbiskernöl"}, {"price", 6.9}},
                           Json{{"name", "Spaghetti al limone"}, {"description", "Zitrone, Parmesan"}, {"price", 12.5}},
                           Json{{"name", "Affogato"}, {"description", "Espresso, Vanilleeis"}, {"price", 4.8}}});
  }
  return {{"title", menuType == "monthly" ? "Monatskarte Januar" : "Wochenkarte"},
          {"validFrom", menuType == "monthly" ? "2027-01-01" : "2026-12-21"},
          {"items", std::move(items)}};
}

std::string changedField(const std::string& module) {
  if (module == "website_copy") return "intro";
  if (module == "business_hours") return "holiday_note";
  if (module == "contact_info" || module == "contact_details") return "notice";
  return "note";
}

Json diffOf(const Json& current, const Json& proposed) {
  Json diff = Json::array();
  if (!proposed.is_object()) return diff;
  for (const auto& [key, after] : proposed.items()) {
    const bool known = current.is_object() && current.contains(key);
    if (known && current[key] == after) continue;
    diff.push_back({{"field", key}, {"before", known ? current[key] : Json(nullptr)}, {"after", after}});
  }
  return diff;
}

}  // namespace

Reply errorReply(int status, const std::string& code, const std::string& message) {
  return {status, Json{{"error", message}, {"code", code}}};
}

std::optional<std::string> idText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<long long>());
  if (id.is_number_unsigned()) return std::to_string(id.get<unsigned long long>());
  return std::nullopt;
}

World::World(int draftStepMs) : initialStepMs_(draftStepMs), stepMs_(draftStepMs) { resetLocked(); }

void World::reset() {
  std::lock_guard lock(mutex_);
  resetLocked();
}

void World::resetLocked() {
  accounts_ = demoAccounts();
  codes_.clear();
  tokens_.clear();
  drafts_.clear();
  nextDraft_ = 7001;
  stepMs_ = initialStepMs_;
}

std::vector<AccountSummary> World::accounts() const {
  std::lock_guard lock(mutex_);
  std::vector<AccountSummary> out;
  for (const auto& a : accounts_) out.push_back({a.key, a.name, a.email});
  return out;
}

DemoAccount* World::findAccount(const std::string& key) {
  for (auto& a : accounts_)
    if (a.key == key) return &a;
  return nullptr;
}
const DemoAccount* World::findAccount(const std::string& key) const {
  return const_cast<World*>(this)->findAccount(key);
}

DemoProject* World::findProject(const std::string& account, const std::string& projectId) {
  DemoAccount* a = findAccount(account);
  if (!a) return nullptr;
  for (auto& p : a->projects)
    if (idText(p.record["id"]) == projectId) return &p;
  return nullptr;
}
const DemoProject* World::findProject(const std::string& account, const std::string& projectId) const {
  return const_cast<World*>(this)->findProject(account, projectId);
}

std::string World::createCode(const std::string& account, const std::string& challenge, const std::string& state,
                              const std::string& callback) {
  std::string code = randomToken(32);
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  std::erase_if(codes_, [&](const auto& entry) { return entry.second.expires < now; });
  codes_[code] = {account, challenge, state, callback, now + kCodeLifetime};
  return code;
}

Reply World::exchange(const Json& body) {
  if (!body.is_object()) return errorReply(400, "invalid_request", "The request body must be a JSON object.");
  for (const char* member : {"code", "state", "codeVerifier", "callback"}) {
    if (!body.contains(member) || !body[member].is_string() || body[member].get<std::string>().empty())
      return errorReply(400, "invalid_request", std::string("The member ") + member + " must be a non-empty string.");
  }
  const auto code = body["code"].get<std::string>();
  std::lock_guard lock(mutex_);
  const auto it = codes_.find(code);
  if (it == codes_.end() || it->second.expires < Clock::now())
    return errorReply(400, "invalid_grant", "The sign-in code is unknown, used or expired.");
  // A code is spent by any attempt, so a wrong verifier cannot be retried against it.
  const Code pending = it->second;
  codes_.erase(it);
  if (body["state"].get<std::string>() != pending.state)
    return errorReply(400, "invalid_grant", "The state does not match the sign-in.");
  if (body["callback"].get<std::string>() != pending.callback)
    return errorReply(400, "invalid_grant", "The callback does not match the sign-in.");
  const auto verifier = body["codeVerifier"].get<std::string>();
  if (!isWellFormedVerifier(verifier) || !verifierMatchesChallenge(verifier, pending.challenge))
    return errorReply(400, "invalid_grant", "The code verifier does not match the challenge.");
  const DemoAccount* account = findAccount(pending.account);
  if (!account) return errorReply(400, "invalid_grant", "The account no longer exists.");
  std::string token = randomToken(32);
  tokens_[token] = account->key;
  return {200, Json{{"accessToken", token},
                    {"tokenType", "Bearer"},
                    {"expiresIn", 28800},
                    {"user", {{"name", account->name}, {"email", account->email}}}}};
}

std::optional<std::string> World::accountForToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  const auto it = tokens_.find(token);
  if (it == tokens_.end()) return std::nullopt;
  return it->second;
}

std::optional<Json> World::issueToken(const std::string& account) {
  std::lock_guard lock(mutex_);
  const DemoAccount* a = findAccount(account);
  if (!a) return std::nullopt;
  std::string token = randomToken(32);
  tokens_[token] = a->key;
  return Json{{"accessToken", token}, {"user", {{"name", a->name}, {"email", a->email}}}};
}

void World::revokeTokens() {
  std::lock_guard lock(mutex_);
  tokens_.clear();
}

Reply World::listProjects(const std::string& account) const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  if (const DemoAccount* a = findAccount(account))
    for (const auto& p : a->projects) list.push_back(p.record);
  return {200, Json{{"projects", std::move(list)}}};
}

Reply World::getProject(const std::string& account, const std::string& projectId) const {
  std::lock_guard lock(mutex_);
  const DemoProject* p = findProject(account, projectId);
  if (!p) return errorReply(404, "not_found", "No such project.");
  // The single-project answer carries the access members beside the project, not inside it.
  Json inner = Json::object();
  Json outer = Json::object();
  for (const auto& [key, value] : p->record.items()) {
    if (key == "permissions" || key == "subscription" || key == "menuQuota" || key == "integrations")
      outer[key] = value;
    else
      inner[key] = value;
  }
  Json body{{"project", std::move(inner)}};
  for (const auto& [key, value] : outer.items()) body[key] = value;
  return {200, std::move(body)};
}

Reply World::connectMailerLite(const std::string& account, const Json& body) {
  if (!body.is_object()) return errorReply(400, "invalid_request", "The request body must be a JSON object.");
  if (!body.contains("projectId") || !isIdentifier(body["projectId"]))
    return errorReply(422, "invalid_project", "projectId must be a string or a number.");
  if (!body.contains("apiKey") || !body["apiKey"].is_string())
    return errorReply(422, "invalid_api_key", "apiKey must be a string.");
  const std::string key = trim(body["apiKey"].get<std::string>());
  std::lock_guard lock(mutex_);
  DemoProject* p = findProject(account, *idText(body["projectId"]));
  if (!p) return errorReply(404, "not_found", "No such project.");
  Json& integrations = p->record["integrations"];
  if (!integrations.is_object() || !integrations.contains("mailerlite") ||
      integrations["mailerlite"].value("available", false) != true)
    return errorReply(403, "not_available", "MailerLite is not available for this project.");
  Json& record = integrations["mailerlite"];
  if (record.value("locked", false) == true)
    return errorReply(402, "subscription_inactive", "MailerLite stays locked until the subscription is active.");
  if (key.empty()) return errorReply(422, "invalid_api_key", "Enter a MailerLite API key.");
  if (key.size() < 16 || key.find_first_of(" \t\r\n") != std::string::npos)
    return errorReply(422, "invalid_api_key", "MailerLite did not accept this API key.");
  // Only a hint of the key is kept; the key itself is dropped here.
  record["connected"] = true;
  record["keyHint"] = "••••" + key.substr(key.size() - 4);
  return {200, Json{{"mailerlite", record}}};
}

Reply World::createDraft(const std::string& account, const Json& body, const std::string& origin) {
  if (!body.is_object()) return errorReply(400, "invalid_request", "The request body must be a JSON object.");
  if (!body.contains("projectId") || !isIdentifier(body["projectId"]))
    return errorReply(422, "invalid_project", "projectId must be a string or a number.");
  for (const char* member : {"moduleId", "action", "prompt"}) {
    if (!body.contains(member) || !body[member].is_string())
      return errorReply(422, "invalid_request", std::string(member) + " must be a string.");
  }
  const std::string moduleId = body["moduleId"].get<std::string>();
  const std::string action = body["action"].get<std::string>();
  const std::string prompt = trim(body["prompt"].get<std::string>());
  if (prompt.empty()) return errorReply(422, "empty_prompt", "Describe the change you want.");
  if (prompt.size() > kMaxPromptBytes) return errorReply(422, "prompt_too_long", "The request text is too long.");

  std::lock_guard lock(mutex_);
  const std::string projectKey = *idText(body["projectId"]);
  const DemoProject* p = findProject(account, projectKey);
  if (!p) return errorReply(404, "not_found", "No such project.");
  if (!subscriptionAllows(p->record))
    return errorReply(402, "subscription_inactive", "Publishing is paused because the subscription is not active.");
  if (!permissionAllows(p->record, moduleId, action))
    return errorReply(403, "not_permitted", "This area is not part of your approved access.");

  Draft d;
  d.account = account;
  d.projectId = p->record["id"];
  d.moduleId = moduleId;
  d.action = action;
  d.prompt = prompt;
  const Json given = body.value("proposedContent", Json(nullptr));
  if (const auto menuType = menuTypeOf(moduleId, action)) {
    d.current = p->content.contains(moduleId) ? p->content[moduleId].value(*menuType, Json::object()) : Json::object();
    d.proposed = given.is_object() ? given : menuFromText(*menuType, prompt);
  } else {
    d.current = p->content.value(moduleId, Json::object());
    if (given.is_object()) {
      d.proposed = given;
    } else {
      d.proposed = d.current;
      d.proposed[changedField(moduleId)] = prompt;
    }
  }
  const std::string lower = lowerAscii(prompt);
  if (lower.find("fail") != std::string::npos) {
    d.outcome = "failed";
    d.error = "The preview could not be built from this request. Please describe the change in other words.";
  } else if (lower.find("awaiting") != std::string::npos || lower.find("details later") != std::string::npos) {
    d.outcome = "awaiting_content";
  } else if (lower.find("unknown status") != std::string::npos) {
    d.outcome = "needs_review";
  } else {
    d.outcome = "pending_approval";
  }
  // Contact areas answer without a field list, so the page derives it from proposedContent.
  d.withDiff = moduleId != "contact_info" && moduleId != "contact_details";
  d.withPreview = moduleId == "restaurant_menus" || moduleId == "website_copy";
  d.created = Clock::now();
  d.createdAt = isoNow();
  d.stepMs = stepMs_;
  const long n = nextDraft_++;
  d.id = d.projectId.is_string() ? Json("draft-" + std::to_string(n)) : Json(n);
  const std::string key = *idText(d.id);
  drafts_[key] = d;
  return {201, Json{{"draft", draftJson(key, drafts_[key], origin)}}};
}

std::string World::statusOf(const Draft& d) const {
  if (d.forcedStatus) return *d.forcedStatus;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - d.created).count();
  if (elapsed < d.stepMs) return "queued";
  if (elapsed < 2L * d.stepMs) return "processing";
  return d.outcome;
}

Json World::draftJson(const std::string& idKey, const Draft& d, const std::string& origin) const {
  const std::string status = statusOf(d);
  const bool built = status == "pending_approval" || status == "published" || status == "approved" ||
                     status == "rejected" || status == "needs_review";
  Json out{{"id", d.id},         {"projectId", d.projectId}, {"moduleId", d.moduleId},     {"action", d.action},
           {"prompt", d.prompt}, {"status", status},         {"currentContent", d.current}};
  if (built) {
    out["proposedContent"] = d.proposed;
    out["diff"] = d.withDiff ? diffOf(d.current, d.proposed) : Json::array();
    if (d.withPreview) out["previewUrl"] = origin + "/de/dashboard/client-control/drafts/" + idKey + "/preview";
  } else {
    out["diff"] = Json::array();
  }
  if (d.error && (status == "failed" || d.forcedStatus)) out["error"] = *d.error;
  out["createdAt"] = d.createdAt;
  out["publishedAt"] = d.publishedAt ? Json(*d.publishedAt) : Json(nullptr);
  return out;
}

Reply World::getDraft(const std::string& account, const std::string& draftId, const std::string& origin) const {
  std::lock_guard lock(mutex_);
  const auto it = drafts_.find(draftId);
  if (it == drafts_.end() || it->second.account != account) return errorReply(404, "not_found", "No such draft.");
  return {200, Json{{"draft", draftJson(it->first, it->second, origin)}}};
}

Reply World::publishDraft(const std::string& account, const std::string& draftId, const std::string& origin) {
  std::lock_guard lock(mutex_);
  const auto it = drafts_.find(draftId);
  if (it == drafts_.end() || it->second.account != account) return errorReply(404, "not_found", "No such draft.");
  Draft& d = it->second;
  const std::string status = statusOf(d);
  if (status == "published") return errorReply(409, "already_published", "This draft is already published.");
  if (status != "pending_approval")
    return errorReply(409, "draft_not_ready", "Only a draft that waits for approval can be published.");
  DemoProject* p = findProject(account, *idText(d.projectId));
  if (!p) return errorReply(404, "not_found", "The draft's project no longer exists.");
  if (!subscriptionAllows(p->record))
    return errorReply(402, "subscription_inactive", "Publishing is paused because the subscription is not active.");
  if (!permissionAllows(p->record, d.moduleId, d.action))
    return errorReply(403, "not_permitted", "This area is not part of your approved access.");
  const auto menuType = menuTypeOf(d.moduleId, d.action);
  if (menuType) {
    Json& quota = p->record["menuQuota"];
    if (quota.is_object() && quota.contains(*menuType) && quota[*menuType].is_object()) {
      Json& remaining = quota[*menuType]["remaining"];
      if (remaining.is_number() && remaining.get<double>() <= 0)
        return errorReply(409, "quota_exhausted",
                          "No " + *menuType + " menu publishes are left for today. Try again tomorrow.");
      if (remaining.is_number()) remaining = remaining.get<long long>() - 1;
    }
    p->content[d.moduleId][*menuType] = d.proposed;
  } else {
    p->content[d.moduleId] = d.proposed;
  }
  d.forcedStatus = "published";
  d.publishedAt = isoNow();
  return {200, Json{{"draft", draftJson(it->first, d, origin)}}};
}

Reply World::prepareMenu(const std::string& account, const MenuUpload& upload) const {
  if (upload.menuType != "weekly" && upload.menuType != "monthly")
    return errorReply(422, "invalid_menu_type", "menuType must be weekly or monthly.");
  std::lock_guard lock(mutex_);
  const DemoProject* p = findProject(account, upload.projectId);
  if (!p) return errorReply(404, "not_found", "No such project.");
  if (!subscriptionAllows(p->record))
    return errorReply(402, "subscription_inactive", "Publishing is paused because the subscription is not active.");
  if (!permissionAllows(p->record, "restaurant_menus", upload.menuType))
    return errorReply(403, "not_permitted", "This menu type is not part of your approved access.");
  Json menu = menuFromText(upload.menuType, upload.sourceText);
  menu["menuType"] = upload.menuType;
  menu["source"] = {{"fileName", upload.fileName}, {"mediaType", upload.mediaType}, {"bytes", upload.size}};
  return {200, Json{{"menu", std::move(menu)}}};
}

void World::setDraftStepMs(int ms) {
  std::lock_guard lock(mutex_);
  stepMs_ = ms;
}

Reply World::patchProject(const Json& body) {
  if (!body.is_object() || !body.contains("projectId") || !isIdentifier(body["projectId"]) || !body.contains("patch") ||
      !body["patch"].is_object())
    return errorReply(400, "invalid_request", "Expected {account?, projectId, patch: {...}}.");
  const std::string account = body.value("account", std::string(kDefaultAccount));
  std::lock_guard lock(mutex_);
  DemoProject* p = findProject(account, *idText(body["projectId"]));
  if (!p) return errorReply(404, "not_found", "No such project.");
  const Json id = p->record["id"];
  p->record.merge_patch(body["patch"]);
  p->record["id"] = id;
  return {200, Json{{"project", p->record}}};
}

Reply World::patchDraft(const Json& body) {
  if (!body.is_object() || !body.contains("draftId") || !isIdentifier(body["draftId"]))
    return errorReply(400, "invalid_request", "Expected {draftId, status?, error?}.");
  std::lock_guard lock(mutex_);
  const auto it = drafts_.find(*idText(body["draftId"]));
  if (it == drafts_.end()) return errorReply(404, "not_found", "No such draft.");
  if (body.contains("status") && body["status"].is_string())
    it->second.forcedStatus = body["status"].get<std::string>();
  if (body.contains("error")) {
    if (body["error"].is_string())
      it->second.error = body["error"].get<std::string>();
    else
      it->second.error.reset();
  }
  return {200, Json{{"draft", draftJson(it->first, it->second, "")}}};
}

}  // namespace rirozu::local
