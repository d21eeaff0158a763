#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "core/bridge/bridge_commands.h"
#include "core/glib_ptr.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

// Receives the page's messages from the isolated world's handler, runs them against `context` and hands each
// answer back as the handler's reply. A new document in the view starts with no listeners.
class BridgeTransport {
 public:
  // `context` refers to state that outlives this transport.
  BridgeTransport(WebKitUserContentManager* contentManager, WebKitWebView* view, std::string pageOrigin,
                  BridgeContext context);

  BridgeTransport(const BridgeTransport&) = delete;
  BridgeTransport& operator=(const BridgeTransport&) = delete;

 private:
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  GlibPtr<WebKitUserContentManager> contentManager_;
  GlibPtr<WebKitWebView> view_;
  // As originOf reads it, so both sides of the comparison are read alike.
  std::optional<std::string> pageOrigin_;
  BridgeContext context_;
  SignalConnection message_;
  SignalConnection load_;
};

// Hands an emission message (core's emissionJson) to the page's listeners through the isolated world.
void emitToPage(WebKitWebView* view, const std::string& message);

}  // namespace rirozu::gtk
