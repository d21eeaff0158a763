#pragma once

#include "core/assets/asset_table.h"

namespace rirozu::gtk {

// Builds and runs the application serving `assets` (URL arguments already percent-encoded); returns the exit
// status when the event loop ends, and ends the process itself when start-up fails.
int startShell(int argc, char** argv, const AssetTable& assets);

}  // namespace rirozu::gtk
