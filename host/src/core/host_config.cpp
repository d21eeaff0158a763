/*
 * Assembles the host's configuration from the asset table, the window icon and the service origin.
 * makeHostConfig checks its inputs and parses the development server's address before it fills
 * anything in, so a refusal comes without a partial configuration. Both content policies are
 * derived from the same service origin.
 */
#include "core/host_config.h"

#include <charconv>

#include "core/assets/content_policy_template.h"

#ifndef RIROZU_VERSION
#error "RIROZU_VERSION must be defined by the build"
#endif

namespace rirozu {

namespace {

// host:port as the policy file names the development server.
Outcome<DevelopmentConfig> developmentServer(std::string_view address) {
  // The last colon is the separator, so a bracketed IPv6 host keeps its own: "[::1]:3000" splits
  // into "[::1]" and "3000".
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return Refusal{"development server has no port: " + std::string(address)};
  const std::string_view port = address.substr(colon + 1);
  DevelopmentConfig server{std::string(address.substr(0, colon)), 0};
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), server.serverPort);
  // from_chars stops at the first character that is not a digit, so the end must be checked too:
  // "3000x" parses as 3000 but is refused. An empty port or one too large for the field sets the
  // error.
  if (error != std::errc() || end != port.data() + port.size())
    return Refusal{"development server's port is not a number: " + std::string(address)};
  return server;
}

}  // namespace

Outcome<HostConfig> makeHostConfig(const AssetTable& assets, std::span<const std::uint8_t> windowIconRgba,
                                   std::string_view serviceOrigin) {
  if (!serviceOrigin.starts_with("https://") && !serviceOrigin.starts_with("http://"))
    return Refusal{"service origin is not an http(s) origin: " + std::string(serviceOrigin)};
  // Four bytes per pixel: 32 x 32 x 4 = 4096 bytes.
  if (windowIconRgba.size() != kWindowIconSize * kWindowIconSize * 4) return Refusal{"window icon is not 32x32 RGBA"};
  if (!assets.find("/index.html")) return Refusal{"the asset table has no /index.html"};
  Outcome<DevelopmentConfig> development = developmentServer(kContentPolicyTemplate.developmentServer);
  if (!development.ok()) return development.refusal();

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
  // This must come before developmentPolicy below, which reads the host and port from `config`;
  // `development` has been moved from by then.
  config.development = std::move(development.value());
  config.productionPolicy = productionPolicy(serviceOrigin);
  config.developmentPolicy =
      developmentPolicy(serviceOrigin, config.development.serverHost, config.development.serverPort);
  // Only the address is stored, so the asset table must outlive the configuration.
  config.assets = &assets;
  return config;
}

}  // namespace rirozu
