#pragma once

#include <webkit2/webkit2.h>

namespace rirozu::gtk {

// No page of `context` saves a file: every download is cancelled as it starts, before it has a destination.
void refuseDownloads(WebKitWebContext* context);

}  // namespace rirozu::gtk
