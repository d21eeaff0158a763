#include "core/host_config.h"

#include <stdexcept>

#include "core/assets/content_policy_template.h"

#ifndef RIROZU_VERSION
#error "RIROZU_VERSION must be defined by the build"
#endif

namespace rirozu {

namespace {

// host:port as the policy file names the development server.
DevelopmentConfig developmentServer(std::string_view address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) throw std::runtime_error("development server has no port");
  return {std::string(address.substr(0, colon)), std::stoi(std::string(address.substr(colon + 1)))};
}

}  // namespace

HostConfig makeHostConfig(const AssetTable& assets, std::span<const std::uint8_t> windowIconRgba,
                          std::string_view serviceOrigin) {
  if (!serviceOrigin.starts_with("https://") && !serviceOrigin.starts_with("http://"))
    throw std::runtime_error("service origin is not an http(s) origin: " + std::string(serviceOrigin));
  if (windowIconRgba.size() != kWindowIconSize * kWindowIconSize * 4)
    throw std::runtime_error("window icon is not 32x32 RGBA");
  if (!assets.find("/index.html")) throw std::runtime_error("the asset table has no /index.html");

  HostConfig config;
  config.productName = "Rirozu Control";
  config.version = RIROZU_VERSION;
  config.identifier = std::string(kApplicationIdentifier);
  config.windowIconRgba = windowIconRgba;

  config.mainWindow.label = "main";
  config.mainWindow.title = "Rirozu Control";
  config.mainWindow.entryDocument = "index.html";
  config.mainWindow.width = 1320;
  config.mainWindow.height = 840;
  config.mainWindow.minWidth = 720;
  config.mainWindow.minHeight = 620;

  config.urlScopePatterns = {"mailto:*", "tel:*", "http://*", "https://*"};

  config.assetOrigin = std::string(kAssetOrigin);
  config.development = developmentServer(kContentPolicyTemplate.developmentServer);
  config.productionPolicy = productionPolicy(serviceOrigin);
  config.developmentPolicy =
      developmentPolicy(serviceOrigin, config.development.serverHost, config.development.serverPort);
  config.assets = &assets;
  return config;
}

}  // namespace rirozu
