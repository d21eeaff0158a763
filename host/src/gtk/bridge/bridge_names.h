#pragma once

namespace rirozu::gtk {

// The page's own world never sees these: the handler lives in the isolated world only.
inline constexpr const char* kBridgeWorld = "rirozu-bridge";
inline constexpr const char* kBridgeHandler = "rirozuBridge";
inline constexpr const char* kBridgeEmitFunction = "__rirozuBridgeEmit";

// DOM events between the page's world and the isolated world.
inline constexpr const char* kBridgeRequestEvent = "rirozu-bridge-request";
inline constexpr const char* kBridgeResponseEvent = "rirozu-bridge-response";
inline constexpr const char* kBridgeEmitEvent = "rirozu-bridge-emit";

}  // namespace rirozu::gtk
