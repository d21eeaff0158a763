#pragma once

#include <gio/gio.h>

namespace rirozu::gtk {

// Chooses software-friendly renderers, and keeps GL out of this process, on machines without a GPU render node. Call
// before GTK or WebKit start; variables already set in the environment win.
void chooseRendererForThisMachine();

// Keeps the variables chosen above for the host itself out of the programs started with `context` (the default
// browser, the mail program): they get the environment the host was started with.
void leaveRendererChoiceOut(GAppLaunchContext* context);

}  // namespace rirozu::gtk
