#pragma once

#include <gio/gio.h>

#include <string>

namespace rirozu::gtk {

// "--version" prints the product's name and `version` and ends the launch with status 0, before any window.
// `version` must outlive the application.
void answerVersionOption(GApplication* app, const std::string& version);

}  // namespace rirozu::gtk
