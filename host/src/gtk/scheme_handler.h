#pragma once

#include <webkit2/webkit2.h>

namespace rirozu::gtk {

class Host;

// Serves the host's asset table under the asset origin's scheme on `context`, with the policy of this build.
// `host` outlives the context's use of the scheme.
void registerAssetScheme(WebKitWebContext* context, Host& host);

}  // namespace rirozu::gtk
