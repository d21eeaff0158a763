#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"

namespace rirozu {

// The one scheme whose URLs a launch may hand to the application.
inline constexpr std::string_view kApplicationScheme = "rirozu";
// Bounds of one launch: a sign-in needs one URL of a few hundred bytes.
inline constexpr std::size_t kMaxUrlsPerLaunch = 16;
inline constexpr std::size_t kMaxLaunchUrlBytes = 8 * 1024;

// Done when the URLs of one launch (as written out for the page) may be handed over; otherwise why they are refused
// as a whole: more than kMaxUrlsPerLaunch of them, one longer than kMaxLaunchUrlBytes, or one of a scheme other than
// the application's. The refusal names a URL as "argument N" (from 1), never by its content.
Outcome<void> checkLaunchUrls(const std::vector<std::string>& urls);

}  // namespace rirozu
