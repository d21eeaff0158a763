#pragma once

#include "demo_data.hpp"

namespace rirozu::local {

// An identifier of the API: a string or an integer.
inline bool isIdentifier(const Json& v) { return v.is_string() || v.is_number_integer() || v.is_number_unsigned(); }

}  // namespace rirozu::local
