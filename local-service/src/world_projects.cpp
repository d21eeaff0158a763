/*
 * Answers project queries and connects a project to MailerLite, working on the JSON records inside
 * the accounts. Each method holds mutex_ while it uses a record, and answers are built as copies,
 * so they stay valid after the lock is released.
 */
#include "world.hpp"

#include "draft_content.hpp"
#include "world_internal.hpp"

namespace rirozu::local {

Reply World::listProjects(const std::string& account) const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  // An unknown account gets an empty list with status 200, not an error.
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
  // A record {id, name, permissions} becomes {project: {id, name}, permissions}, whereas
  // listProjects() returns records whole.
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
  // A reference into the stored record, so the changes below persist and show up in later project
  // answers.
  Json& record = integrations["mailerlite"];
  // Tested before the key itself, so a locked project gets 402 whatever key was entered.
  if (record.value("locked", false) == true)
    return errorReply(402, "subscription_inactive", "MailerLite stays locked until the subscription is active.");
  if (key.empty()) return errorReply(422, "invalid_api_key", "Enter a MailerLite API key.");
  // The minimum of 16 bytes also keeps the substr() below in range and limits the hint to a
  // quarter of the key at most: "abcdefghijklmnop" is kept as "••••mnop".
  if (key.size() < 16 || key.find_first_of(" \t\r\n") != std::string::npos)
    return errorReply(422, "invalid_api_key", "MailerLite did not accept this API key.");
  // Only a hint of the key is kept; the key itself is dropped here.
  record["connected"] = true;
  record["keyHint"] = "••••" + key.substr(key.size() - 4);
  return {200, Json{{"mailerlite", record}}};
}

}  // namespace rirozu::local
