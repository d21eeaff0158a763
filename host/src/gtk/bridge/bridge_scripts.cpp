/*
 * Fills the embedded bridge scripts with the names the host uses, so both sides agree on them.
 */
#include "gtk/bridge/bridge_scripts.h"

#include "core/bridge/bridge_names.h"
#include "core/bridge/script_template.h"

namespace rirozu::gtk {

std::string bridgeScript(const char* source, std::string_view pageOrigin) {
  // The emit function's name comes from the same constant that emitToPage calls; write a new name
  // in the constant, not in a script. Each key here has to match a placeholder in the scripts.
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

}  // namespace rirozu::gtk
