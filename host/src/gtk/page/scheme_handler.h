#pragma once

#include <webkit2/webkit2.h>

#include "core/host_config.h"

namespace rirozu::gtk {

// Serves the host's asset table under the asset origin's scheme on `context`, with the policy of this build.
// `config` outlives the context's use of the scheme.
void registerAssetScheme(WebKitWebContext* context, const HostConfig& config);

}  // namespace rirozu::gtk
