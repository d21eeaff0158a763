#pragma once

#include <webkit/webkit.h>

#include "core/content_policy.h"
#include "core/host_config.h"

namespace rirozu::gtk {

// Serves the asset table under the asset origin's scheme on `context`. `config` and `policy`
// must outlive the context.
void registerAssetScheme(WebKitWebContext* context, const HostConfig& config, const ContentPolicy& policy);

}  // namespace rirozu::gtk
