#include "faults.hpp"

#include <algorithm>
#include <variant>

namespace rirozu::local {

bool globMatch(const std::string& pattern, const std::string& text) {
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::variant<Fault, std::string> parseFault(const Json& spec) {
  if (!spec.is_object()) return std::string("A fault is a JSON object.");
  Fault f;
  if (!spec.contains("path") || !spec["path"].is_string() || spec["path"].get<std::string>().empty())
    return std::string("path must be a non-empty string (\"*\" matches any characters).");
  f.pathPattern = spec["path"].get<std::string>();
  if (spec.contains("method") && !spec["method"].is_null()) {
    if (!spec["method"].is_string()) return std::string("method must be a string.");
    f.method = spec["method"].get<std::string>();
    std::transform(f.method.begin(), f.method.end(), f.method.begin(), ::toupper);
    if (f.method == "*") f.method.clear();
  }
  if (spec.contains("status") && !spec["status"].is_null()) {
    if (!spec["status"].is_number_integer() || spec["status"].get<int>() < 100 || spec["status"].get<int>() > 599)
      return std::string("status must be an integer from 100 to 599.");
    f.status = spec["status"].get<int>();
  }
  if (spec.contains("body") && !spec["body"].is_null()) {
    f.body = spec["body"].is_string() ? spec["body"].get<std::string>() : spec["body"].dump();
  }
  if (spec.contains("contentType") && !spec["contentType"].is_null()) {
    if (!spec["contentType"].is_string()) return std::string("contentType must be a string.");
    f.contentType = spec["contentType"].get<std::string>();
  }
  if (spec.contains("delayMs") && !spec["delayMs"].is_null()) {
    if (!spec["delayMs"].is_number_integer() || spec["delayMs"].get<int>() < 0 || spec["delayMs"].get<int>() > 120000)
      return std::string("delayMs must be an integer from 0 to 120000.");
    f.delayMs = spec["delayMs"].get<int>();
  }
  if (spec.contains("times") && !spec["times"].is_null()) {
    if (!spec["times"].is_number_integer() || spec["times"].get<int>() < 1)
      return std::string("times must be a positive integer.");
    f.remaining = spec["times"].get<int>();
  }
  if (spec.contains("cors") && !spec["cors"].is_null()) {
    if (!spec["cors"].is_boolean()) return std::string("cors must be a boolean.");
    f.cors = spec["cors"].get<bool>();
  }
  if (!f.status && f.delayMs == 0) return std::string("A fault needs a status, a delayMs, or both.");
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
    const bool methodOk = it->method.empty() ? method != "OPTIONS" : it->method == method;
    if (!methodOk || !globMatch(it->pathPattern, path)) continue;
    Fault hit = *it;
    if (it->remaining && --*it->remaining == 0) faults_.erase(it);
    return hit;
  }
  return std::nullopt;
}

void FaultTable::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

}  // namespace rirozu::local
