#pragma once

#include <string>
#include <vector>

namespace rirozu::launcher {

// The program's arguments, each one that is a URL percent-encoded: GApplication forwards URL arguments to the
// running instance as D-Bus texts, which must be UTF-8, so a byte that is not would be replaced and the URL lost.
std::vector<std::string> encodeUrlArguments(int argc, char** argv);

// Whether there are arguments after the program's name and every one of them is a URL (has a scheme): only such
// a launch can be handed to a running instance without the window shell.
bool onlyUrls(const std::vector<std::string>& arguments);

}  // namespace rirozu::launcher
