#include "gtk/bridge/bridge_emission.h"

#include "core/bridge/bridge_names.h"

namespace rirozu::gtk {

void emitToPage(WebKitWebView* view, const std::string& message) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(message.c_str()));
  // The relay may be missing (a foreign document); the call then does nothing.
  const std::string body = std::string("return typeof ") + kBridgeEmitFunction + " === 'function' ? " +
                           kBridgeEmitFunction + "(message) : false;";
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, g_variant_builder_end(&arguments),
                                                 kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace rirozu::gtk
