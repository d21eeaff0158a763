#pragma once

// Every name the host and the page share over the bridge, once for the host's C++. The page's copy is
// page/service/bridge-names.ts; the bridge contract test fails when the two differ.
namespace rirozu {

// The commands the page may send.
inline constexpr const char* kCommandOpenExternal = "open_external";
inline constexpr const char* kCommandLaunchUrls = "launch_urls";
inline constexpr const char* kCommandListen = "listen";
inline constexpr const char* kCommandUnlisten = "unlisten";
inline constexpr const char* kCommandNotify = "notify";
// Sent by the host's own script in the isolated world at start and whenever the page's document changes its
// language.
inline constexpr const char* kCommandPageLanguage = "page_language";

// The events the host emits to the page's listeners.
inline constexpr const char* kHostEventUrlOpened = "url-opened";
inline constexpr const char* kHostEventNotificationActivated = "notification-activated";

// The page's own world never sees these: the handler lives in the isolated world only.
inline constexpr const char* kBridgeWorld = "rirozu-bridge";
inline constexpr const char* kBridgeHandler = "rirozuBridge";
inline constexpr const char* kBridgeEmitFunction = "__rirozuBridgeEmit";

// DOM events between the page's world and the isolated world.
inline constexpr const char* kBridgeRequestEvent = "rirozu-bridge-request";
inline constexpr const char* kBridgeResponseEvent = "rirozu-bridge-response";
inline constexpr const char* kBridgeEmitEvent = "rirozu-bridge-emit";

}  // namespace rirozu
