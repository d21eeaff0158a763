#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/bridge/listener_registry.h"
#include "core/outcome.h"

namespace rirozu {

// Larger messages are refused unread: no command of the bridge needs more than a few kilobytes.
inline constexpr std::size_t kMaxBridgeMessageBytes = 1 << 20;

struct OpenExternalCommand {
  std::string url;
  bool namesApplication = false;  // `with` was a text, even an empty one
};
struct LaunchUrlsCommand {};
// The page keeps the listener's target and callback handle itself; the host checks their form only.
struct ListenCommand {
  std::string event;
};
struct UnlistenCommand {
  std::string event;
  ListenerId id = 0;
};

// Longest title or body of a notification, in characters.
inline constexpr std::size_t kMaxNotificationChars = 200;
// A desktop notification about a project: a title and a body, nothing else. A project has at most one at a time.
struct NotifyCommand {
  std::string title;
  std::string body;
  std::string project;
};

// The language of the page's document (its root element's `lang`); the window's own texts follow it.
struct PageLanguageCommand {
  std::string language;
};

using BridgeCommand = std::variant<OpenExternalCommand, LaunchUrlsCommand, ListenCommand, UnlistenCommand,
                                   NotifyCommand, PageLanguageCommand>;

// Decodes one message of the page, the JSON text {"cmd": name, "args": {...}}. Argument types are checked
// here; the scope and event-name rules are applied when the command runs. A refusal's text is what the page
// receives.
Outcome<BridgeCommand> decodeBridgeMessage(std::string_view message);

}  // namespace rirozu
