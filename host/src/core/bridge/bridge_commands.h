#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/bridge_message.h"
#include "core/bridge/listener_registry.h"
#include "core/bridge/url_list.h"
#include "core/outcome.h"

namespace rirozu {

// The outcome of one command: its JSON result, or the refusal the page receives.
using BridgeAnswer = Outcome<std::string>;
using AnswerCallback = std::function<void(BridgeAnswer)>;

// Hands `url` unchanged to the system's opener; `done` hears that it has started, or why not.
// `done` runs on the main thread.
using UrlOpener = std::function<void(std::string url, std::function<void(Outcome<void>)> done)>;

// Shows a desktop notification; false when it is not shown (the window is the active one).
using Notifier = std::function<bool(const NotifyCommand&)>;

// Hears the page's language; the window's texts follow it where they can.
using LanguageFollower = std::function<void(std::string_view language)>;

// What the page's commands act on; all of it outlives every command. Main thread only.
struct BridgeContext {
  ListenerRegistry& listeners;
  // The URLs of the latest delivery from the operating system, none before the first.
  const std::optional<UrlList>& launchUrls;
  const std::vector<std::string>& openerScope;
  const UrlOpener& openUrl;
  const Notifier& notify;
  const LanguageFollower& followLanguage;
};

// Runs one message of the page. `answer` is called exactly once, possibly later.
// A refused message changes nothing.
void handleBridgeMessage(std::string_view message, const BridgeContext& context, AnswerCallback answer);

// The text handed back to the page: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string encodeBridgeAnswer(const BridgeAnswer& answer);

// The JSON result of `launch_urls`: the list, or null when nothing was delivered yet.
std::string launchUrlsJson(const std::optional<UrlList>& urls);

}  // namespace rirozu
