#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"

namespace rirozu::launcher {

// The options a launch may carry: the help and the version. Everything else GLib and GTK would read (a service
// mode with no window, another display, debug switches) is refused.
inline constexpr std::string_view kReleaseOptions[] = {"--help", "--version"};

// The program's arguments, each one that is a URL percent-encoded: GApplication forwards URL arguments to the
// running instance as D-Bus texts, which must be UTF-8, so a byte that is not would be replaced and the URL lost.
std::vector<std::string> encodeUrlArguments(int argc, char** argv);

// The arguments as the application gets them (the program's name, the allowed options, then the URLs, with no
// "--" between), or why the launch is refused before it does anything. An argument before "--" that begins with
// '-' must be one of `allowedOptions`; every other one, and everything after "--", must be a URL of the
// application's scheme, within the bounds of one launch. Anything else (another scheme, a file name, an unknown
// option) the application does not take, so it is neither handed over nor opened.
Outcome<std::vector<std::string>> checkArguments(const std::vector<std::string>& arguments,
                                                 const std::vector<std::string_view>& allowedOptions);

// Whether there are arguments after the program's name and every one of them is a URL (has a scheme): only such
// a launch can be handed to a running instance without the window shell.
bool onlyUrls(const std::vector<std::string>& arguments);

}  // namespace rirozu::launcher
