/*
 * Vets the URLs of a launch as one batch: the count is checked first, then size and scheme URL by
 * URL, and the first failure refuses them all. An empty list passes.
 */
#include "core/bridge/application_urls.h"

#include "core/bridge/delivered_url.h"

namespace rirozu {

Outcome<void> checkLaunchUrls(const std::vector<std::string>& urls) {
  if (urls.size() > kMaxUrlsPerLaunch)
    return Refusal{"a launch takes at most " + std::to_string(kMaxUrlsPerLaunch) + " URLs, not " +
                   std::to_string(urls.size())};
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::string position = "argument " + std::to_string(i + 1);
    // Size is tested before the scheme, so an oversized URL is not parsed.
    if (urls[i].size() > kMaxLaunchUrlBytes)
      return Refusal{position + " is longer than " + std::to_string(kMaxLaunchUrlBytes) + " bytes"};
    if (urlScheme(urls[i]) != kApplicationScheme)
      return Refusal{position + " is not a " + std::string(kApplicationScheme) + ": URL"};
  }
  return Outcome<void>{};
}

}  // namespace rirozu
