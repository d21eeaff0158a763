#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/assets/asset_table.h"
#include "core/assets/content_policy.h"
#include "core/outcome.h"

namespace rirozu {

// The settings the window shell reads; every other window setting keeps the toolkit's default.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string entryDocument;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
};

struct DevelopmentConfig {
  std::string serverHost;
  int serverPort = 0;

  std::string serverUrl() const { return "http://" + serverHost + ":" + std::to_string(serverPort); }
};

// The compiled-in configuration; built once at start and read-only afterwards. Package information (description,
// authors, icon files, the URL scheme) lives with the packaging, which is where the system reads it.
struct HostConfig {
  std::string productName;
  std::string version;
  std::string identifier;
  // kWindowIconSize² non-premultiplied RGBA pixels, row by row.
  std::span<const std::uint8_t> windowIconRgba;

  WindowConfig mainWindow;
  // Patterns of URLs the opener accepts ("*" matches anything, "/" included).
  std::vector<std::string> urlScopePatterns;

  std::string assetOrigin;
  ContentPolicy productionPolicy;
  ContentPolicy developmentPolicy;
  DevelopmentConfig development;

  const AssetTable* assets = nullptr;

  // The policy this build serves: development builds use the development policy.
  const ContentPolicy& activePolicy(bool developmentBuild) const {
    return developmentBuild ? developmentPolicy : productionPolicy;
  }
};

// The application's identity towards the operating system (D-Bus name, desktop file, data folders).
inline constexpr std::string_view kApplicationIdentifier = "com.rirozu.Control";
// Where GApplication exports its interfaces for that identifier: the identifier's dots as slashes.
inline constexpr std::string_view kApplicationObjectPath = "/com/rirozu/Control";
inline constexpr std::string_view kAssetOrigin = "rirozu-app://localhost";
inline constexpr std::string_view kAssetScheme = "rirozu-app";
inline constexpr int kWindowIconSize = 32;

// Builds the record from compiled-in values; refused with the reason when the table, the icon or the service origin
// cannot serve (the caller turns that into a fatal start-up error).
Outcome<HostConfig> makeHostConfig(const AssetTable& assets, std::span<const std::uint8_t> windowIconRgba,
                                   std::string_view serviceOrigin);

}  // namespace rirozu
