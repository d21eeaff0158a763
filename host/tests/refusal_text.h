#pragma once

#include <optional>
#include <string>

#include "core/outcome.h"

namespace rirozu {

// The refusal's text, or none when the outcome is done: lets a table of cases give the expected refusal as text.
template <class T>
std::optional<std::string> refusalText(const Outcome<T>& outcome) {
  if (outcome.ok()) return std::nullopt;
  return outcome.refusal().text;
}

}  // namespace rirozu
