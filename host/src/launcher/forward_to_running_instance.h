#pragma once

#include <string>
#include <vector>

namespace rirozu::launcher {

// Hands the URLs (arguments after the program's name, already percent-encoded) to the instance that owns the
// application's name on the session bus, as GApplication's own second launch would, and waits for its answer.
// False when there is no session bus, no running instance, or the call was refused: then nothing was delivered.
// True also when the answer is overdue: the call then waits in the instance's queue.
bool forwardToRunningInstance(const std::vector<std::string>& arguments);

}  // namespace rirozu::launcher
