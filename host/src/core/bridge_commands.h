#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/launch_url_store.h"
#include "core/listener_registry.h"

namespace rirozu {

// The outcome of one command: on success `text` is the JSON result, otherwise the rejection text.
struct BridgeAnswer {
  bool ok = false;
  std::string text;
};
using AnswerCallback = std::function<void(BridgeAnswer)>;

// What the commands need from the platform. Callbacks run on the main thread.
class BridgePlatform {
 public:
  virtual ~BridgePlatform() = default;
  // Hands `url` unchanged to the system's opener; `done` gets none once it has started, or a text saying why not.
  virtual void openUrl(std::string url, std::function<void(std::optional<std::string>)> done) = 0;
  // Runs `work` off the main thread, then `done` with its answer.
  virtual void runInBackground(std::function<BridgeAnswer()> work, AnswerCallback done) = 0;
};

// What one web view's commands act on. The store and the scope outlive every command.
struct BridgeContext {
  ListenerRegistry& listeners;
  const LaunchUrlStore& store;
  const std::vector<std::string>& openerScope;
  BridgePlatform& platform;
};

// Runs one message of the page. `answer` is called exactly once, possibly later.
// A refused message changes nothing.
void handleBridgeMessage(std::string_view message, const BridgeContext& context, AnswerCallback answer);

// The text handed back to the page: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string encodeBridgeAnswer(const BridgeAnswer& answer);

// The JSON result of `launch_urls`: the list, or null when nothing was delivered yet.
std::string launchUrlsJson(const std::optional<UrlList>& urls);

}  // namespace rirozu
