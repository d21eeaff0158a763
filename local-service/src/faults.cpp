/*
 * Reads fault rules from JSON and hands them out to matching requests. parseFault stops at the
 * first problem, so a Fault it returns has passed every check. add stores it under a fresh id, and
 * take searches in the order of adding, so an earlier broad pattern hides a later narrow one. The
 * mutex guards the list and the id counter, and take returns a copy, so callers hold no reference
 * into the list.
 */
#include "faults.hpp"

#include <algorithm>

#include "common/wildcard_match.h"

namespace rirozu::local {

std::variant<Fault, FaultError> parseFault(const Json& rule) {
  if (!rule.is_object()) return FaultError{"A fault is a JSON object."};
  Fault f;
  if (!rule.contains("path") || !rule["path"].is_string() || rule["path"].get<std::string>().empty())
    return FaultError{"path must be a non-empty string (\"*\" matches any characters)."};
  f.pathPattern = rule["path"].get<std::string>();
  // A null member counts as absent, here and in the optional members below, and leaves the default
  // in place.
  if (rule.contains("method") && !rule["method"].is_null()) {
    if (!rule["method"].is_string()) return FaultError{"method must be a string."};
    f.method = rule["method"].get<std::string>();
    std::transform(f.method.begin(), f.method.end(), f.method.begin(), ::toupper);
    // An empty method is how take recognises "any", which leaves out OPTIONS. A preflight fault
    // has to name OPTIONS.
    if (f.method == "*") f.method.clear();
  }
  if (rule.contains("status") && !rule["status"].is_null()) {
    if (!rule["status"].is_number_integer() || rule["status"].get<int>() < 100 || rule["status"].get<int>() > 599)
      return FaultError{"status must be an integer from 100 to 599."};
    f.status = rule["status"].get<int>();
  }
  if (rule.contains("body") && !rule["body"].is_null()) {
    // A string is sent as it stands; any other JSON value is written out as JSON text.
    f.body = rule["body"].is_string() ? rule["body"].get<std::string>() : rule["body"].dump();
  }
  if (rule.contains("contentType") && !rule["contentType"].is_null()) {
    if (!rule["contentType"].is_string()) return FaultError{"contentType must be a string."};
    f.contentType = rule["contentType"].get<std::string>();
  }
  if (rule.contains("delayMs") && !rule["delayMs"].is_null()) {
    if (!rule["delayMs"].is_number_integer() || rule["delayMs"].get<int>() < 0 || rule["delayMs"].get<int>() > 120000)
      return FaultError{"delayMs must be an integer from 0 to 120000."};
    f.delayMs = rule["delayMs"].get<int>();
  }
  if (rule.contains("times") && !rule["times"].is_null()) {
    if (!rule["times"].is_number_integer() || rule["times"].get<int>() < 1)
      return FaultError{"times must be a positive integer."};
    f.remaining = rule["times"].get<int>();
  }
  if (rule.contains("cors") && !rule["cors"].is_null()) {
    if (!rule["cors"].is_boolean()) return FaultError{"cors must be a boolean."};
    f.cors = rule["cors"].get<bool>();
  }
  if (!f.status && f.delayMs == 0) return FaultError{"A fault needs a status, a delayMs, or both."};
  return f;
}

long FaultTable::add(Fault fault) {
  std::lock_guard lock(mutex_);
  fault.id = nextId_++;
  faults_.push_back(std::move(fault));
  return faults_.back().id;
}

std::optional<Fault> FaultTable::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // Leaving OPTIONS out keeps a browser's preflight from using up a fault meant for the request
    // after it.
    const bool methodOk = it->method.empty() ? method != "OPTIONS" : it->method == method;
    if (!methodOk || !wildcardMatch(it->pathPattern, path)) continue;
    Fault hit = *it;
    // With times 2, the first hit leaves 1 and the second reaches 0 and removes the fault. The
    // copy above comes first because erase invalidates the iterator.
    if (it->remaining && --*it->remaining == 0) faults_.erase(it);
    return hit;
  }
  return std::nullopt;
}

void FaultTable::clear() {
  std::lock_guard lock(mutex_);
  // nextId_ keeps counting, so ids are not used again after a clear.
  faults_.clear();
}

}  // namespace rirozu::local
