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

}  // namespace

// WebKit's DMA-BUF renderer needs a DRM render node; without one (no GPU, virtual displays) the web view
// stays blank, so WebKit is sent down its shared-memory path. Without a GPU, GTK's GL renderer runs on a
// software rasteriser that costs ~110 MiB and ~1 s at start; the cairo renderer draws the same window for far
// less. Both can go once WebKit and GTK pick these paths themselves when no render node exists.
void chooseRendererForThisMachine() {
    if (haveRenderNode()) return;
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("GSK_RENDERER", "cairo", FALSE);
}

}  // namespace rirozu::gtk
