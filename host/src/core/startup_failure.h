#pragma once

#include <string>

namespace rirozu {

// The exit status of every start-up failure, of the launcher and of the window shell alike.
inline constexpr int kStartupFailureStatus = 101;

// Prints the message as one line on standard error and ends the process at once with the start-up failure status;
// nothing of the application (atexit handlers, static destructors) runs after it.
[[noreturn]] void failStartup(const std::string& message);

}  // namespace rirozu
