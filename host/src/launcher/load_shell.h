#pragma once

#include <string>
#include <vector>

#include "core/assets/asset_table.h"

namespace rirozu::launcher {

// Loads the window shell and runs the application in it; returns its exit status. When the shell cannot be
// loaded, says so on standard error and ends the process with the start-up failure status.
int runInShell(std::vector<std::string>& arguments, const AssetTable& assets);

}  // namespace rirozu::launcher
