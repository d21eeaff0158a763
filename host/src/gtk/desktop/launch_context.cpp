#include "gtk/desktop/launch_context.h"

#include <gtk/gtk.h>

#include "gtk/page/renderer_fallback.h"

namespace rirozu::gtk {

GlibPtr<GAppLaunchContext> displayLaunchContext(const WindowLanguage* language) {
  GdkAppLaunchContext* display = gdk_display_get_app_launch_context(gdk_display_get_default());
  // The time of the event being handled, if any; without one GDK takes the user's latest input.
  gdk_app_launch_context_set_timestamp(display, gtk_get_current_event_time());
  GlibPtr<GAppLaunchContext> context(G_APP_LAUNCH_CONTEXT(display));
  leaveRendererChoiceOut(context.get());
  if (language) language->keepUserLanguage(context.get());
  return context;
}

}  // namespace rirozu::gtk
