#pragma once

#include <gtk/gtk.h>

#include "core/host_config.h"

namespace rirozu::gtk {

// Connects the application's `open` signal: every URL the operating system hands over, at start-up or later,
// is emitted to the page's `url-opened` listeners and then becomes the launch-URL store. `app` must have been
// created with G_APPLICATION_HANDLES_OPEN.
void connectUrlDelivery(GtkApplication* app, const HostConfig& config);

}  // namespace rirozu::gtk
