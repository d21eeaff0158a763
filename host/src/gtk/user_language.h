#pragma once

#include <gio/gio.h>

namespace rirozu::gtk {

// The window's texts follow the page's language through LANGUAGE; the programs the host starts keep the user's.

// Sets LANGUAGE for this process; the first call notes the user's own value first. Main thread only.
void setProcessLanguage(const char* language);

// Programs started with `context` get the user's own LANGUAGE (or none), whatever the window speaks.
void keepUserLanguage(GAppLaunchContext* context);

}  // namespace rirozu::gtk
