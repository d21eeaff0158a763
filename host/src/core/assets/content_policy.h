#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/assets/asset_table.h"

namespace rirozu {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;

  bool operator==(const PolicyDirective&) const = default;
};

// A content security policy as an ordered list of directives.
using ContentPolicy = std::vector<PolicyDirective>;

// Directives joined by "; ", each its name and sources joined by single spaces.
std::string policyText(const ContentPolicy& policy);

// "https://*." + the host of the service origin ("https://rirozu.com" → "https://*.rirozu.com").
std::string serviceSubdomainSource(std::string_view serviceOrigin);

// The policy of policy/content-policy.json for a release build: sources naming the development server are left out.
ContentPolicy productionPolicy(std::string_view serviceOrigin);
// The same policy with the development server's sources (connect-src over http and ws).
ContentPolicy developmentPolicy(std::string_view serviceOrigin, std::string_view devHost, int devPort);

// The policy sent with an HTML document: the configured policy plus script-src with its fixed sources, the
// table's script hashes and the document's own inline-script hashes.
ContentPolicy servedPolicy(const ContentPolicy& configured, const AssetTable& table, const AssetEntry& document);

}  // namespace rirozu
