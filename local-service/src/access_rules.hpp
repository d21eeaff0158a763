#pragma once

#include "demo_data.hpp"

#include <string>

namespace rirozu::local {

// Whether a project's permissions allow an action on a module.
bool permissionAllows(const Json& record, const std::string& module, const std::string& action);

// Whether a project's subscription lets it publish.
bool subscriptionAllows(const Json& record);

}  // namespace rirozu::local
