/*
 * Prepares a content manager so that the page and the host can talk. injectBridge registers the
 * message handler, then sends each embedded script through bridgeScript, which fills in the names,
 * and addScript, which limits it to the page's origin and hands it to WebKit. Two scripts run in
 * the isolated world and two in the page's own.
 */
#include "gtk/page/bridge/bridge_injection.h"

#include <string>

#include "core/bridge/bridge_names.h"
#include "core/bridge/script_template.h"
#include "core/glib_ptr.h"

namespace rirozu::gtk {

// The scripts of host/src/scripts, embedded when the host is built (see host/src/scripts/scripts.cmake).
extern const char* const kHostBridgeScriptSource;
extern const char* const kBridgeIsolatedWorldScriptSource;
extern const char* const kLinkInterceptionScriptSource;
extern const char* const kPageLanguageScriptSource;

namespace {

// One of the embedded scripts with its placeholders filled: the page's origin and the bridge's names.
std::string bridgeScript(const char* source, std::string_view pageOrigin) {
  // The names come from the constants the host itself uses, such as kBridgeHandler in
  // BridgeTransport's signal name and kBridgeEmitFunction in emitToPage. A script that spelled one
  // out instead of using its placeholder would stop working after a rename.
  return fillScriptTemplate(source, {{"ASSET_ORIGIN", pageOrigin},
                                     {"HANDLER_NAME", kBridgeHandler},
                                     {"EMIT_FUNCTION", kBridgeEmitFunction},
                                     {"REQUEST_EVENT", kBridgeRequestEvent},
                                     {"RESPONSE_EVENT", kBridgeResponseEvent},
                                     {"EMIT_EVENT", kBridgeEmitEvent},
                                     {"LISTEN_COMMAND", kCommandListen},
                                     {"OPEN_EXTERNAL_COMMAND", kCommandOpenExternal},
                                     {"PAGE_LANGUAGE_COMMAND", kCommandPageLanguage}});
}

// `world` null: the page's own world.
void addScript(WebKitUserContentManager* contentManager, const char* source, std::string_view pageOrigin,
               const char* world) {
  const std::string text = bridgeScript(source, pageOrigin);
  const std::string allowed = std::string(pageOrigin) + "/*";
  const char* const allowList[] = {allowed.c_str(), nullptr};
  const GlibPtr<WebKitUserScript, &webkit_user_script_unref> script(
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allowList, nullptr)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr));
  webkit_user_content_manager_add_script(contentManager, script.get());
}

}  // namespace

void injectBridge(WebKitUserContentManager* contentManager, std::string_view pageOrigin) {
  // Registered for kBridgeWorld only, so the page's own scripts do not see the handler and have to
  // go through the relay.
  webkit_user_content_manager_register_script_message_handler_with_reply(contentManager, kBridgeHandler, kBridgeWorld);
  addScript(contentManager, kBridgeIsolatedWorldScriptSource, pageOrigin, kBridgeWorld);
  addScript(contentManager, kPageLanguageScriptSource, pageOrigin, kBridgeWorld);
  addScript(contentManager, kHostBridgeScriptSource, pageOrigin, nullptr);
  addScript(contentManager, kLinkInterceptionScriptSource, pageOrigin, nullptr);
}

}  // namespace rirozu::gtk
