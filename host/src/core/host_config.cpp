#include "core/host_config.h"

#include <stdexcept>

namespace rirozu {

HostConfig makeHostConfig(const AssetTable& assets, std::span<const std::uint8_t> windowIconRgba,
                          std::string_view serviceOrigin) {
  if (!serviceOrigin.starts_with("https://") && !serviceOrigin.starts_with("http://"))
    throw std::runtime_error("service origin is not an http(s) origin: " + std::string(serviceOrigin));
  if (windowIconRgba.size() != kWindowIconSize * kWindowIconSize * 4)
    throw std::runtime_error("window icon is not 32x32 RGBA");
  if (!assets.find("/index.html")) throw std::runtime_error("the asset table has no /index.html");

  HostConfig config;
  config.productName = "Rirozu Control";
  config.version = "0.1.4";
  config.identifier = std::string(kApplicationIdentifier);
  config.windowIconRgba = windowIconRgba;

  config.mainWindow.label = "main";
  config.mainWindow.title = "Rirozu Control";
  config.mainWindow.entryDocument = "index.html";
  config.mainWindow.width = 1320;
  config.mainWindow.height = 840;
  config.mainWindow.minWidth = 720;
  config.mainWindow.minHeight = 620;

  config.linkInterception = true;
  config.urlScopePatterns = {"mailto:*", "tel:*", "http://*", "https://*"};

  config.assetOrigin = std::string(kAssetOrigin);
  config.development = {"127.0.0.1", 1420};
  config.productionPolicy = productionPolicy(serviceOrigin);
  config.developmentPolicy =
      developmentPolicy(serviceOrigin, config.development.serverHost, config.development.serverPort);
  config.assets = &assets;
  return config;
}

}  // namespace rirozu
