#pragma once

#include "demo_data.hpp"

#include <optional>
#include <string>

namespace rirozu::local {

// The menu type of a restaurant-menu action ("weekly", "monthly"), or nothing for other areas.
std::optional<std::string> menuTypeOf(const std::string& module, const std::string& action);

// A structured menu read from plain text, one item a line ("Name 12,50 €"); a sample menu when nothing is read.
Json menuFromText(const std::string& menuType, const std::string& text);

// The field of an area that a plain-text request changes.
std::string changedField(const std::string& module);

// The fields whose proposed value differs from the current one.
Json diffOf(const Json& current, const Json& proposed);

// Whitespace cut from both ends.
std::string trim(const std::string& s);

// The current time as ISO 8601 in UTC with milliseconds.
std::string isoNow();

}  // namespace rirozu::local
