#pragma once

namespace rirozu::gtk {

// The shell's messages go through GLib's structured logging under the one domain G_LOG_DOMAIN ("rirozu-control",
// set by the build). On standard error a warning reads "warning: <text>" and a message "Rirozu Control: <text>";
// every other domain's and level's entries take GLib's default writer. Once, before anything logs.
void installLogWriter();

}  // namespace rirozu::gtk
