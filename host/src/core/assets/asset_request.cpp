/*
 * Picks the embedded file for a requested URL and wraps it in a response with its headers. The URL
 * is reduced to a path, the path to a table entry, and the entry to decompressed bytes, which help
 * to determine the media type. A miss becomes a plain-text 500 answer rather than an error to the
 * caller.
 */
#include "core/assets/asset_request.h"

#include <array>

#include "core/assets/media_type.h"
#include "core/assets/request_path.h"

namespace rirozu {

// Matching is case-sensitive, and the first of several equal names wins.
std::optional<std::string> AssetResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<ResolvedAsset> resolveAsset(const AssetTable& table, std::string_view path) {
  const std::string base(path);
  const std::array<std::string, 4> candidates{base, base + ".html", base + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = candidate.starts_with('/') ? candidate : "/" + candidate;
    const AssetEntry* entry = table.find(key);
    if (!entry) continue;
    // A damaged entry is skipped, and the next candidate is tried. The entry pointer refers into
    // the table's files, so these must outlive the result.
    if (auto bytes = decompressBrotli(entry->brotli)) return ResolvedAsset{std::move(key), entry, std::move(*bytes)};
  }
  return std::nullopt;
}

AssetResponse answerAssetRequest(const AssetTable& table, const ContentPolicy& policy, std::string_view assetOrigin,
                                 std::string_view url) {
  const std::string path = requestPath(url, assetOrigin);
  AssetResponse response;
  std::optional<ResolvedAsset> resolved = resolveAsset(table, path);
  if (!resolved) {
    response.status = 500;
    response.contentType = "text/plain";
    const std::string text = "asset not found: " + path;
    response.body.assign(text.begin(), text.end());
    response.headers = {{"Content-Type", response.contentType},
                        {"Access-Control-Allow-Origin", std::string(assetOrigin)}};
    return response;
  }
  response.contentType = mediaTypeFor(resolved->key, resolved->bytes);
  response.headers = {{"Content-Type", response.contentType},
                      {"Access-Control-Allow-Origin", std::string(assetOrigin)}};
  if (resolved->key.ends_with(".html"))
    response.headers.emplace_back("Content-Security-Policy", policyText(servedPolicy(policy, table, *resolved->entry)));
  // Moved out only after the media type has been derived, which may read these bytes.
  response.body = std::move(resolved->bytes);
  return response;
}

}  // namespace rirozu
