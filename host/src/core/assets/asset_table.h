#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rirozu {

// One embedded file: its key ("/" + path relative to the page build folder) and its Brotli bytes.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
  // CSP source expressions of the document's own non-empty inline scripts (HTML files only).
  std::span<const std::string_view> inlineScriptHashes;
};

// The compiled-in, read-only table of the page's files.
struct AssetTable {
  std::span<const AssetEntry> files;
  // One "'sha256-…'" expression per script file.
  std::span<const std::string_view> scriptHashes;

  // Exact-key look-up.
  const AssetEntry* find(std::string_view key) const;
};

// Decompresses an entry anew; nullopt when the bytes are not a complete, valid Brotli stream.
std::optional<std::vector<std::uint8_t>> decompressBrotli(std::span<const std::uint8_t> compressed);

}  // namespace rirozu
