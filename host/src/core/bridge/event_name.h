#pragma once

#include <string_view>

#include "core/outcome.h"

namespace rirozu {

// Done when `name` is a valid event name (ASCII letters, digits, "-", "/", ":", "_"); otherwise the refusal the
// page receives.
Outcome<void> checkEventName(std::string_view name);

}  // namespace rirozu
