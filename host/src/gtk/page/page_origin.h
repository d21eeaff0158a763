#pragma once

#include <string>

#include "core/host_config.h"

namespace rirozu::gtk {

// A development build shows the page from the development server under the development policy.
#ifdef RIROZU_DEV_SERVER
inline constexpr bool kDevelopmentBuild = true;
#else
inline constexpr bool kDevelopmentBuild = false;
#endif

// The origin of the page the main window shows; the bridge serves that origin only.
inline std::string pageOrigin(const HostConfig& config) {
  return kDevelopmentBuild ? config.development.serverUrl() : config.assetOrigin;
}

// The first URL the main window loads.
inline std::string entryUrl(const HostConfig& config) {
  return kDevelopmentBuild ? config.development.serverUrl()
                           : config.assetOrigin + "/" + config.mainWindow.entryDocument;
}

}  // namespace rirozu::gtk
