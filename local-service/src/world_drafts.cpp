/*
 * Creates, reads and publishes drafts, and turns uploaded menu text into a menu without storing
 * it. A draft's content and final outcome are fixed at creation; no timer or thread moves it on.
 * Its status is derived from the elapsed time whenever it is read, and that status decides what
 * the JSON shows. Publishing needs pending_approval, then copies the proposal into the project and
 * pins the status. The public methods hold mutex_ while they touch shared state, and the private
 * helpers rely on that.
 */
#include "world.hpp"

#include "access_rules.hpp"
#include "ascii.hpp"
#include "draft_content.hpp"
#include "world_internal.hpp"

namespace rirozu::local {

namespace {

constexpr std::size_t kMaxPromptBytes = 12000;

}  // namespace

// Checks the form of the request before taking the lock, then the project, its subscription and
// its permission in that order. The first failed check decides the answer, and nothing is stored
// until all have passed.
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
  // Counts bytes after trimming, so an umlaut in UTF-8 uses two of the 12000.
  if (prompt.size() > kMaxPromptBytes) return errorReply(422, "prompt_too_long", "The request text is too long.");

  std::lock_guard lock(mutex_);
  // The isIdentifier() check above guarantees that idText() has a value here.
  const std::string projectKey = *idText(body["projectId"]);
  const DemoProject* p = findProject(account, projectKey);
  if (!p) return errorReply(404, "not_found", "No such project.");
  if (!subscriptionAllows(p->record))
    return errorReply(402, "subscription_inactive", "Publishing is paused because the subscription is not active.");
  if (!permissionAllows(p->record, moduleId, action))
    return errorReply(403, "not_permitted", "This area is not part of your approved access.");

  Draft d;
  d.account = account;
  // Taken from the project, not the request, so the id keeps its JSON type: "12" sent for a
  // project with the number 12 is stored as the number.
  d.projectId = p->record["id"];
  d.moduleId = moduleId;
  d.action = action;
  d.prompt = prompt;
  // Only an object counts as proposed content; any other value is treated as if it were absent.
  const Json given = body.value("proposedContent", Json(nullptr));
  // A menu draft covers just the entry of its own menu type within the module's content, other
  // drafts the module's whole content. publishDraft() makes the same split when it writes back.
  if (const auto menuType = menuTypeOf(moduleId, action)) {
    d.current = p->content.contains(moduleId) ? p->content[moduleId].value(*menuType, Json::object()) : Json::object();
    d.proposed = given.is_object() ? given : menuFromText(*menuType, prompt);
  } else {
    d.current = p->content.value(moduleId, Json::object());
    if (given.is_object()) {
      d.proposed = given;
    } else {
      // The proposal starts as a copy of the current content with one field replaced, so the other
      // fields survive publishing.
      d.proposed = d.current;
      d.proposed[changedField(moduleId)] = prompt;
    }
  }
  // Words in the prompt choose the outcome, and the first match wins: "Fail, details later" ends
  // as failed. Parts of words count too, so "failure" also matches. The outcome stays hidden until
  // both waiting steps are over.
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
  // The steady clock measures progress, so a change of the system time cannot move a draft
  // forwards or back; createdAt is just for display.
  d.created = Clock::now();
  d.createdAt = isoNow();
  d.stepMs = stepMs_;
  const long n = nextDraft_++;
  // The draft id follows the type of the project id: a string gives "draft-7001", a number gives
  // 7001. The map key is the text form in both cases.
  d.id = d.projectId.is_string() ? Json("draft-" + std::to_string(n)) : Json(n);
  const std::string key = *idText(d.id);
  drafts_[key] = d;
  return {201, Json{{"draft", draftJson(key, drafts_[key], origin)}}};
}

// A forced status wins over time. Otherwise, with a step of 1500 ms, a draft is queued up to 1499
// ms, processing from 1500 to 2999, and shows its outcome from 3000. A step of 0 shows the outcome
// at once.
std::string World::statusOf(const Draft& d) const {
  if (d.forcedStatus) return *d.forcedStatus;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - d.created).count();
  if (elapsed < d.stepMs) return "queued";
  if (elapsed < 2L * d.stepMs) return "processing";
  return d.outcome;
}

// Reads the status once, so all members of the answer agree even if a step ends meanwhile. The
// proposal and preview link appear only for the built states; queued, processing, failed and
// awaiting_content get an empty diff instead.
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
  // A draft bound to fail has its error from the start, so it is held back until the status is
  // failed. Under a forced status a stored error is shown whatever that status is.
  if (d.error && (status == "failed" || d.forcedStatus)) out["error"] = *d.error;
  out["createdAt"] = d.createdAt;
  out["publishedAt"] = d.publishedAt ? Json(*d.publishedAt) : Json(nullptr);
  return out;
}

Reply World::getDraft(const std::string& account, const std::string& draftId, const std::string& origin) const {
  std::lock_guard lock(mutex_);
  const auto it = drafts_.find(draftId);
  // A draft of another account gets the same answer as a missing one, so the reply does not reveal
  // that it exists.
  if (it == drafts_.end() || it->second.account != account) return errorReply(404, "not_found", "No such draft.");
  return {200, Json{{"draft", draftJson(it->first, it->second, origin)}}};
}

Reply World::publishDraft(const std::string& account, const std::string& draftId, const std::string& origin) {
  std::lock_guard lock(mutex_);
  const auto it = drafts_.find(draftId);
  if (it == drafts_.end() || it->second.account != account) return errorReply(404, "not_found", "No such draft.");
  Draft& d = it->second;
  // The lock is held from this check to the status change below, so of two simultaneous publishes
  // the second sees published and gets 409.
  const std::string status = statusOf(d);
  if (status == "published") return errorReply(409, "already_published", "This draft is already published.");
  if (status != "pending_approval")
    return errorReply(409, "draft_not_ready", "Only a draft that waits for approval can be published.");
  // Looked up and checked again, because patchProject() may have changed the subscription or
  // permissions since the draft was created.
  DemoProject* p = findProject(account, *idText(d.projectId));
  if (!p) return errorReply(404, "not_found", "The draft's project no longer exists.");
  if (!subscriptionAllows(p->record))
    return errorReply(402, "subscription_inactive", "Publishing is paused because the subscription is not active.");
  if (!permissionAllows(p->record, d.moduleId, d.action))
    return errorReply(403, "not_permitted", "This area is not part of your approved access.");
  const auto menuType = menuTypeOf(d.moduleId, d.action);
  if (menuType) {
    Json& quota = p->record["menuQuota"];
    // A menu type without a quota object, or without a numeric remaining count, is not limited.
    // With 1 left, this publish lowers it to 0 and the next one is refused.
    if (quota.is_object() && quota.contains(*menuType) && quota[*menuType].is_object()) {
      Json& remaining = quota[*menuType]["remaining"];
      if (remaining.is_number() && remaining.get<double>() <= 0)
        return errorReply(409, "quota_exhausted",
                          "No " + *menuType + " menu publishes are left for today. Try again tomorrow.");
      // Spent after the last refusal, so a rejected publish costs no quota.
      if (remaining.is_number()) remaining = remaining.get<long long>() - 1;
    }
    p->content[d.moduleId][*menuType] = d.proposed;
  } else {
    p->content[d.moduleId] = d.proposed;
  }
  // From here on statusOf() ignores the elapsed time and the stored outcome.
  d.forcedStatus = "published";
  d.publishedAt = isoNow();
  return {200, Json{{"draft", draftJson(it->first, d, origin)}}};
}

// Leaves the project, its quota and the drafts untouched; the client gets the parsed menu back.
// The menu type also serves as the action in the permission check.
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

}  // namespace rirozu::local
