#include "gtk/renderer_fallback.h"

#include <glib.h>
#include <glob.h>

namespace rirozu::gtk {

namespace {

bool haveRenderNode() {
  glob_t nodes{};
  const bool found = glob("/dev/dri/renderD*", 0, nullptr, &nodes) == 0 && nodes.gl_pathc > 0;
  globfree(&nodes);
  return found;
}

// The variables set for the host alone; a value the user had already set is the user's and stays.
struct Override {
  const char* name;
  const char* value;
  bool setHere = false;
};
// Written once before GTK, WebKit and the start-up thread run, read afterwards (the only thread before then is
// GDBus's worker, when the launcher asked the bus for a running instance, and it does not read the environment).
Override overrides[] = {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};

}  // namespace

// WebKit's DMA-BUF renderer needs a DRM render node; without one (no GPU, virtual displays) the web view stays
// blank, so WebKit is sent down its shared-memory path, which also draws the page without a software GL
// rasteriser (measured here: about 180 MB of PSS for the process tree instead of 265–300 MB). Turning off
// hardware acceleration in the view's settings helps exactly as much, so this one switch is all: GTK 3 draws
// the window with cairo, and GDK_GL=disable saved nothing measurable, while Mesa stays loaded in any case
// because WebKit's web process needs an EGL display (it aborts without one). With a render node nothing is
// set, so machines with a GPU keep WebKit's defaults. It can go once WebKit picks that path itself.
void chooseRendererForThisMachine() {
  if (haveRenderNode()) return;
  for (Override& setting : overrides) {
    setting.setHere = !g_getenv(setting.name);
    if (setting.setHere) g_setenv(setting.name, setting.value, FALSE);
  }
}

GlibPtr<GAppLaunchContext> userLaunchContext() {
  GlibPtr<GAppLaunchContext> context(g_app_launch_context_new());
  for (const Override& setting : overrides) {
    if (setting.setHere) g_app_launch_context_unsetenv(context.get(), setting.name);
  }
  return context;
}

}  // namespace rirozu::gtk
