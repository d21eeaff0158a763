#include "core/host_config.h"

#include <stdexcept>

namespace rirozu {

HostConfig makeHostConfig(const AssetTable& assets, std::span<const std::uint8_t> windowIconRgba,
                          std::string_view serviceOrigin) {
    if (!serviceOrigin.starts_with("https://") && !serviceOrigin.starts_with("http://"))
        throw std::runtime_error("service origin is not an http(s) origin: " + std::string(serviceOrigin));
    if (windowIconRgba.size() != 32 * 32 * 4)
        throw std::runtime_error("window icon is not 32x32 RGBA");
    if (!assets.find("/index.html")) throw std::runtime_error("the asset table has no /index.html");

    HostConfig config;
    config.productName = "Rirozu Control";
    config.version = "0.1.4";
    config.identifier = std::string(kApplicationIdentifier);
    config.description = "Secure desktop control for Rirozu client websites";
    config.authors = "Rirozu";
    config.packageName = "vizodo-veruzez";
    config.iconFiles = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
    config.windowIconRgba = windowIconRgba;
    config.windowIconSize = 32;

    config.mainWindow.label = "main";
    config.mainWindow.title = "Rirozu Control";
    config.mainWindow.entryDocument = "index.html";
    config.mainWindow.width = 1320;
    config.mainWindow.height = 840;
    config.mainWindow.minWidth = 720;
    config.mainWindow.minHeight = 620;

    config.schemes = {"rirozu"};
    config.linkInterception = true;
    config.urlScopePatterns = {"mailto:*", "tel:*", "http://*", "https://*"};

    config.serviceOrigin = std::string(serviceOrigin);
    config.assetOrigin = std::string(kAssetOrigin);
    config.development = {"127.0.0.1", 1420, "../dist"};
    config.productionPolicy = productionPolicy(serviceOrigin);
    config.developmentPolicy =
        developmentPolicy(serviceOrigin, config.development.serverHost, config.development.serverPort);
    config.assets = &assets;
    return config;
}

}  // namespace rirozu
