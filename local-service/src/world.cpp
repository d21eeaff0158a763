/*
 * Keeps the in-memory state that sign-in, projects and drafts share, and lets tests reset or patch
 * it. Public methods lock mutex_ and then use the private helpers, which expect it held. The mutex
 * is not recursive, so a method holding it must not call a public one that locks again.
 */
#include "world.hpp"

#include "world_internal.hpp"

namespace rirozu::local {

namespace {

constexpr const char* kDefaultAccount = "demo";

}  // namespace

Reply errorReply(int status, const std::string& code, const std::string& message) {
  return {status, Json{{"error", message}, {"code", code}}};
}

// The number 7 and the string "7" give the same text, so a lookup matches either form. Fractions,
// booleans and null give none.
std::optional<std::string> idText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<long long>());
  if (id.is_number_unsigned()) return std::to_string(id.get<unsigned long long>());
  return std::nullopt;
}

// No lock is needed here, as no other thread can reach the object yet.
World::World(int draftStepMs) : initialStepMs_(draftStepMs), stepMs_(draftStepMs) { resetLocked(); }

void World::reset() {
  std::lock_guard lock(mutex_);
  resetLocked();
}

// The caller holds mutex_. Draft numbers restart at 7001, so a test sees the same ids after each
// reset.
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

// The pointer leads into accounts_, which a reset replaces, so it must not be used after the lock
// is released.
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

// Affects later drafts only; each draft copies the step when it is created.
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
  // A merge patch can overwrite or, with null, remove any member. The id is put back afterwards so
  // that lookups and existing drafts still find the project.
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
  // An absent error leaves the stored one alone; null or any other non-string clears it.
  if (body.contains("error")) {
    if (body["error"].is_string())
      it->second.error = body["error"].get<std::string>();
    else
      it->second.error.reset();
  }
  // With the empty origin, a preview URL in this answer is a path without a host.
  return {200, Json{{"draft", draftJson(it->first, it->second, "")}}};
}

}  // namespace rirozu::local
