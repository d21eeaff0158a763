#include "gtk/page/bridge/bridge_transport.h"

#include <memory>
#include <string_view>

#include "core/bridge/bridge_names.h"
#include "core/url_origin.h"

namespace rirozu::gtk {

namespace {

// What an answer given later needs: the reply and the JavaScript context its value is made in.
struct PendingReply {
  GlibPtr<WebKitScriptMessageReply, &webkit_script_message_reply_unref> reply;
  GlibPtr<JSCContext> context;
};

}  // namespace

BridgeTransport::BridgeTransport(WebKitUserContentManager* contentManager, WebKitWebView* view, std::string pageOrigin,
                                 BridgeContext context)
    : contentManager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(contentManager))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      pageOrigin_(originOf(pageOrigin)),
      context_(context) {
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  message_ = SignalConnection(contentManager_.get(), signal.c_str(), G_CALLBACK(onMessage), this);
  load_ = SignalConnection(view_.get(), "load-changed", G_CALLBACK(onLoadChanged), this);
}

gboolean BridgeTransport::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
  auto* self = static_cast<BridgeTransport*>(data);
  auto pending = std::make_shared<PendingReply>(PendingReply{
      GlibPtr<WebKitScriptMessageReply, &webkit_script_message_reply_unref>(webkit_script_message_reply_ref(reply)),
      GlibPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))))});
  auto answer = [pending](BridgeAnswer result) {
    const GlibPtr<JSCValue> text(jsc_value_new_string(pending->context.get(), encodeBridgeAnswer(result).c_str()));
    webkit_script_message_reply_return_value(pending->reply.get(), text.get());
  };
  // The isolated world only relays for our own top-level document; the address of the view is checked
  // again here so that nothing else can act through this handler.
  const char* address = webkit_web_view_get_uri(self->view_.get());
  if (!address || !self->pageOrigin_ || originOf(address) != self->pageOrigin_) {
    answer(Refusal{"the host bridge refused a message that does not come from the application's page"});
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    answer(Refusal{"malformed bridge message"});
    return TRUE;
  }
  const GlibText message(jsc_value_to_string(value));
  handleBridgeMessage(message ? message.get() : "", self->context_, std::move(answer));
  return TRUE;
}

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

void BridgeTransport::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has none of the old one's page-side records.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<BridgeTransport*>(data)->context_.listeners.clear();
}

}  // namespace rirozu::gtk
