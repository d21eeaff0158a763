#pragma once

#include <webkit2/webkit2.h>

namespace rirozu::gtk {

// Clears the engine's variables that would run the web process unconfined or open an inspector server to the
// network, and says so on standard error. `keepInspector`: WebKitWebDriver drives a test build through the
// inspector server. Call before WebKit starts.
void clearUnsafeEngineVariables(bool keepInspector);

// Pins what the page may ask of the engine instead of leaving it to the release's defaults: no developer extras,
// no windows opened by script, no file-URL access, no full screen for the page, no WebGL, no media of any kind
// (media elements, MediaSource, Web Audio, capture, encrypted media, WebCodecs), and refusals without any dialog for
// printing, every permission request (pointer lock, notifications, location, media…) and every authentication
// challenge.
void pinWebViewDefaults(WebKitWebView* view);

}  // namespace rirozu::gtk
