#pragma once

#include <string>
#include <vector>

#include "core/outcome.h"

namespace rirozu::launcher {

// The program's arguments, each one that is a URL percent-encoded: GApplication forwards URL arguments to the
// running instance as D-Bus texts, which must be UTF-8, so a byte that is not would be replaced and the URL lost.
std::vector<std::string> encodeUrlArguments(int argc, char** argv);

// Done when a launch may go on to the application; otherwise why it is refused before it does. Every argument
// after the program's name that is no option must be a URL of the application's scheme, within the bounds of one
// launch; anything else (another scheme, a file name) the application does not open, so it is neither handed over
// nor opened.
Outcome<void> checkArguments(const std::vector<std::string>& arguments);

// Whether there are arguments after the program's name and every one of them is a URL (has a scheme): only such
// a launch can be handed to a running instance without the window shell.
bool onlyUrls(const std::vector<std::string>& arguments);

}  // namespace rirozu::launcher
