#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rirozu::launcher {

// "--help" or "--version" among a launch's checked arguments (the program's name, the options, the URLs): the
// launcher answers it itself on standard output, in the user's language (German or English), without a display,
// the session bus or the window shell, and returns the launch's status (0). With both, the help. Nothing when
// neither is asked for.
std::optional<int> answerTerminalOptions(const std::vector<std::string>& arguments);

}  // namespace rirozu::launcher
