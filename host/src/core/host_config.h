#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/asset_table.h"
#include "core/content_policy.h"

namespace rirozu {

struct WindowConfig {
    std::string label;
    std::string title;
    std::string entryDocument;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    bool centred = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    bool decorations = true;
    bool alwaysOnTop = false;
    bool privateBrowsing = false;
    bool zoomHotkeys = false;
};

struct DevelopmentConfig {
    std::string serverHost;
    int serverPort = 0;
    // The page build folder, relative to the host's sources.
    std::string pageBuildFolder;

    std::string serverUrl() const { return "http://" + serverHost + ":" + std::to_string(serverPort); }
};

// The compiled-in configuration; built once at start and read-only afterwards.
struct HostConfig {
    std::string productName;
    std::string version;
    std::string identifier;
    std::string description;
    std::string authors;
    std::string packageName;
    std::vector<std::string> iconFiles;
    // 32 × 32 non-premultiplied RGBA, row by row.
    std::span<const std::uint8_t> windowIconRgba;
    int windowIconSize = 0;

    WindowConfig mainWindow;
    std::vector<std::string> schemes;
    bool linkInterception = true;
    // Patterns of URLs the opener accepts ("*" matches anything, "/" included).
    std::vector<std::string> urlScopePatterns;

    std::string serviceOrigin;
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
inline constexpr std::string_view kAssetOrigin = "rirozu-app://localhost";
inline constexpr std::string_view kAssetScheme = "rirozu-app";

// Builds the record from compiled-in values; throws std::runtime_error if the table or the service
// origin cannot serve (the caller turns that into a fatal start-up error).
HostConfig makeHostConfig(const AssetTable& assets, std::span<const std::uint8_t> windowIconRgba,
                          std::string_view serviceOrigin);

}  // namespace rirozu
