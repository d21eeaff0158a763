#include "gtk/page/renderer_fallback.h"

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
// A device path that never exists: WebKit then takes it as the render device it would otherwise look up.
constexpr const char* kNoRenderDevice = "/dev/dri/no-render-node";
Override overrides[] = {
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    {"WEBKIT_WEB_RENDER_DEVICE_FILE", kNoRenderDevice},
    {"GDK_GL", "disable"},
};

}  // namespace

// WebKit's DMA-BUF renderer needs a DRM render node; without one (no GPU, virtual displays) the web view stays
// blank, so WebKit is sent down its shared-memory path, which also draws the page without a software GL
// rasteriser (measured here: about 180 MB of PSS for the process tree instead of 265–300 MB); turning off
// hardware acceleration in the view's settings helps exactly as much. The web process still needs an EGL display
// (it aborts without one), so Mesa and LLVM stay there, but this process needs no GL at all: GTK 3 draws the
// window with cairo. Two things loaded them here anyway (about 20 MB of PSS each time, and a slower start):
// - WebKit opened an EGL display only to look up the render node to hand to the web process; naming the device
//   up front skips the lookup, and the shared-memory path never opens it;
// - GDK probes GLX when it opens the display, unless an earlier GTK program on the same X server left its
//   findings on the root window; GDK_GL=disable skips the probe.
// With a render node nothing is set, so machines with a GPU keep WebKit's and GDK's defaults.
void chooseRendererForThisMachine() {
  if (haveRenderNode()) return;
  for (Override& setting : overrides) {
    setting.setHere = !g_getenv(setting.name);
    if (setting.setHere) g_setenv(setting.name, setting.value, FALSE);
  }
}

void leaveRendererChoiceOut(GAppLaunchContext* context) {
  for (const Override& setting : overrides) {
    if (setting.setHere) g_app_launch_context_unsetenv(context, setting.name);
  }
}

}  // namespace rirozu::gtk
