#pragma once

#include <gio/gio.h>

namespace rirozu::gtk {

// "--version" prints the product's name and version and ends the launch with status 0, before any window.
void answerVersionOption(GApplication* app);

}  // namespace rirozu::gtk
