#pragma once

#include <gio/gio.h>

namespace rirozu::gtk {

// Every request to the application on the session bus (GApplication's Activate, Open and CommandLine, the actions'
// Activate, on either of GApplication's interfaces) has its platform data checked as it arrives, on GDBus's own
// thread, before the toolkit reads it on the main thread: a startup id or activation token that is no short text
// is taken out, with one warning, and the request goes on without it. GDK would otherwise write any length of it
// into an X property, and an id of some megabytes ends the application with an X error.
void checkPlatformDataOnArrival(GDBusConnection* connection);

}  // namespace rirozu::gtk
