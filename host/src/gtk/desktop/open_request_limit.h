#pragma once

#include <gio/gio.h>

namespace rirozu::gtk {

// A request on the session bus to open more URLs than one launch may carry, or one URL longer than a launch's,
// is answered with an error as it arrives, on GDBus's own thread: the main thread never builds a file object for
// its URLs first.
void refuseOversizedOpenRequests(GDBusConnection* connection);

}  // namespace rirozu::gtk
