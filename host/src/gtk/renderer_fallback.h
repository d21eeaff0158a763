#pragma once

#include <gio/gio.h>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

// Chooses software-friendly renderers, and keeps GL out of this process, on machines without a GPU render node. Call
// before GTK or WebKit start; variables already set in the environment win.
void chooseRendererForThisMachine();

// A launch context for programs the host starts (the default browser, the mail program): the environment the
// host was started with, without the variables chosen above for the host itself.
GlibPtr<GAppLaunchContext> userLaunchContext();

}  // namespace rirozu::gtk
