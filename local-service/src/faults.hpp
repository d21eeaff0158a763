#pragma once

#include "world.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rirozu::local {

// A planned misbehaviour for requests whose method and raw path match.
struct Fault {
  long id = 0;
  std::string method;       // empty: any method but OPTIONS
  std::string pathPattern;  // raw request path; "*" matches any run of characters
  std::optional<int> status;
  std::string body;
  std::string contentType = "application/json";
  int delayMs = 0;
  std::optional<int> remaining;  // none: every matching request
  bool cors = true;
};

// Why a description is no fault, in words for the control client.
struct FaultError {
  std::string text;
};

// Parses a fault description.
std::variant<Fault, FaultError> parseFault(const Json& rule);

class FaultTable {
 public:
  long add(Fault fault);
  // The first matching fault, counted as used once.
  std::optional<Fault> take(const std::string& method, const std::string& path);
  void clear();

 private:
  std::mutex mutex_;
  std::vector<Fault> faults_;
  long nextId_ = 1;
};

}  // namespace rirozu::local
