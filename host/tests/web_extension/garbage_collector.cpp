// A web-process extension loaded only by test builds, on request (see test_automation.h): on the message
// "collect-garbage" it runs a full, synchronous JavaScript collection in the page's VM and then
// prints "garbage-collected" on standard error, after JSC's own log of that collection (JSC_logGC),
// so a measurement reads the live heap and not whatever garbage happens to be uncollected.
// WebKit2GTK 4.1 gives the UI process no such call.
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <cstring>

// Exported by JavaScriptCore for its own tests (JSBasePrivate.h, which is not installed).
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

namespace {

guint64 pageId = 0;

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) { pageId = webkit_web_page_get_id(page); }

gboolean onMessage(WebKitWebExtension* extension, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), "collect-garbage") != 0) return FALSE;
  WebKitWebPage* page = pageId ? webkit_web_extension_get_page(extension, pageId) : nullptr;
  if (!page) return TRUE;
  // Every page of a web process shares one VM; the main frame's context reaches it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSSynchronousGarbageCollectForDebugging(
      webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page)));
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::fputs("garbage-collected\n", stderr);
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(onMessage), nullptr);
}
