/*
 * Answers two yes-or-no questions about a project record, and takes missing or wrongly shaped
 * sections as a no. Neither function changes the record.
 */
#include "access_rules.hpp"

#include <algorithm>

namespace rirozu::local {

// A module without an entry in allowedActions allows the one action "update".
bool permissionAllows(const Json& record, const std::string& module, const std::string& action) {
  const auto perms = record.find("permissions");
  if (perms == record.end() || !perms->is_object()) return false;
  const auto modules = perms->find("allowedModules");
  if (modules == perms->end() || !modules->is_array()) return false;
  // The module must be listed first; an entry in allowedActions alone grants nothing.
  if (std::find(modules->begin(), modules->end(), Json(module)) == modules->end()) return false;
  const auto actions = perms->find("allowedActions");
  // With "menu" allowed and no actions given for it, "update" passes and "publish" does not.
  if (actions == perms->end() || !actions->is_object() || !actions->contains(module)) return action == "update";
  const Json& list = (*actions)[module];
  return list.is_array() && std::find(list.begin(), list.end(), Json(action)) != list.end();
}

bool subscriptionAllows(const Json& record) {
  const auto sub = record.find("subscription");
  if (sub == record.end() || !sub->is_object()) return false;
  // Both flags default to false: a missing canPublish denies, a missing readOnly does not.
  return sub->value("canPublish", false) == true && sub->value("readOnly", false) != true;
}

}  // namespace rirozu::local
