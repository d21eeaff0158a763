#pragma once

namespace rirozu::gtk {

// Builds and runs the application; ends the process when the event loop ends or start-up fails.
[[noreturn]] void run(int argc, char** argv);

}  // namespace rirozu::gtk
