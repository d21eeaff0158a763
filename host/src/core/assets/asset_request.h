#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assets/asset_table.h"
#include "core/assets/content_policy.h"

namespace rirozu {

struct ResolvedAsset {
  std::string key;
  const AssetEntry* entry;
  std::vector<std::uint8_t> bytes;
};

struct AssetResponse {
  int status = 200;
  std::string contentType;
  // In the order they are sent: Content-Type, Access-Control-Allow-Origin, then CSP for documents.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;

  // Value of a header, or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

// Tries path, path + ".html", path + "/index.html", "index.html"; a missing key or damaged bytes
// count as not found.
std::optional<ResolvedAsset> resolveAsset(const AssetTable& table, std::string_view path);

// The whole answer to a request of the web view for `url` under the asset origin.
AssetResponse answerAssetRequest(const AssetTable& table, const ContentPolicy& policy, std::string_view assetOrigin,
                                 std::string_view url);

}  // namespace rirozu
