// The bridge's command decoding and dispatch: a run of page messages (one per line) against one web view's
// listeners, the launch URLs and a recording opener. Each message gets exactly one answer that the page
// can read; a refused message changes nothing; only in-scope URLs without `with` reach the opener, unchanged;
// listener ids are fresh and the registry holds exactly the live listeners.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/bridge_commands.h"
#include "core/bridge/listener_registry.h"
#include "fuzz_check.h"

namespace {

using nlohmann::json;

struct RecordingPlatform {
  std::vector<std::string> opened;
  bool failOpen = false;

  void openUrl(std::string url, std::function<void(rirozu::Outcome<void>)> done) {
    opened.push_back(url);
    done(failOpen ? rirozu::Refusal{"Failed to open url " + url} : rirozu::Outcome<void>{});
  }
};

const std::vector<std::string> kScope{"mailto:*", "tel:*", "http://*", "https://*"};

bool inScope(const std::string& url) {
  return url.starts_with("mailto:") || url.starts_with("tel:") || url.starts_with("http://") ||
         url.starts_with("https://");
}

bool validEventName(const std::string& name) {
  for (char c : name) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

// Arguments of the shape the page sends: a text event, a target object with a text kind, a small handle.
bool wellFormedListen(const json& args) {
  if (!args.contains("event") || !args["event"].is_string()) return false;
  if (!args.contains("target") || !args["target"].is_object()) return false;
  const json& target = args["target"];
  if (!target.contains("kind") || !target["kind"].is_string()) return false;
  return args.contains("handler") && args["handler"].is_number_unsigned() &&
         args["handler"].get<std::uint64_t>() < (std::uint64_t{1} << 53);
}

// What the page receives must be one JSON text, valid UTF-8 without NUL (it crosses into the page as a C string).
json readAnswer(const std::string& text) {
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(g_utf8_validate_len(text.data(), static_cast<gssize>(text.size()), nullptr));
  json parsed = json::parse(text, nullptr, false);
  FUZZ_CHECK(!parsed.is_discarded() && parsed.is_object());
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  rirozu::ListenerRegistry listeners;
  std::optional<rirozu::UrlList> launchUrls;
  RecordingPlatform platform;
  // The store is filled the way a delivery fills it, from bytes that need not be UTF-8.
  if (size % 3 == 0) launchUrls = rirozu::UrlList{"rirozu://auth/callback?code=c&state=s", input.substr(0, 16)};
  platform.failOpen = size % 5 == 0;
  const rirozu::UrlOpener openUrl = [&](std::string url, std::function<void(rirozu::Outcome<void>)> done) {
    platform.openUrl(std::move(url), std::move(done));
  };
  // Every notification is within the limits the decoder promises.
  const rirozu::Notifier notify = [](const rirozu::NotifyCommand& c) {
    if (c.title.empty() || c.project.empty() || c.title.size() > 4 * rirozu::kMaxNotificationChars ||
        c.body.size() > 4 * rirozu::kMaxNotificationChars)
      __builtin_trap();
    return true;
  };
  const rirozu::LanguageFollower followLanguage = [](std::string_view) {};
  const rirozu::BridgeContext context{listeners, launchUrls, kScope, openUrl, notify, followLanguage};

  // The listeners that must be live, by id, and the largest id handed out so far.
  std::map<rirozu::ListenerId, std::string> live;
  rirozu::ListenerId lastId = 0;

  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string message(input.substr(start, end - start));
    start = end + 1;

    // The page's meaning of the message, read independently of the decoder.
    const json parsed = json::parse(message, nullptr, false);
    const json* args = nullptr;
    std::string cmd;
    if (!parsed.is_discarded() && parsed.is_object() && parsed.contains("cmd") && parsed["cmd"].is_string()) {
      cmd = parsed["cmd"].get<std::string>();
      static const json kEmpty = json::object();
      args = !parsed.contains("args") || parsed["args"].is_null() ? &kEmpty
             : parsed["args"].is_object()                         ? &parsed["args"]
                                                                  : nullptr;
    }

    const std::size_t openedBefore = platform.opened.size();
    const std::size_t sizeBefore = listeners.size();
    int answers = 0;
    std::optional<rirozu::BridgeAnswer> received;
    rirozu::handleBridgeMessage(message, context, [&](rirozu::BridgeAnswer a) {
      ++answers;
      received = std::move(a);
    });
    FUZZ_CHECK(answers == 1);
    const rirozu::BridgeAnswer& answer = *received;

    const json page = readAnswer(rirozu::encodeBridgeAnswer(answer));
    FUZZ_CHECK(page["ok"] == answer.ok());
    if (!answer.ok()) FUZZ_CHECK(page["error"].is_string());

    // The opener sees only in-scope URLs of open_external without an application, exactly as sent.
    if (platform.opened.size() != openedBefore) {
      FUZZ_CHECK(platform.opened.size() == openedBefore + 1);
      FUZZ_CHECK(cmd == "open_external" && args != nullptr);
      const std::string& url = platform.opened.back();
      FUZZ_CHECK((*args)["url"] == url);
      FUZZ_CHECK(inScope(url));
      // The opener takes a C string: a NUL would cut the URL and open something other than what was asked.
      FUZZ_CHECK(url.find('\0') == std::string::npos);
      FUZZ_CHECK(!args->contains("with") || (*args)["with"].is_null());
      FUZZ_CHECK(answer.ok() == !platform.failOpen);
    } else if (cmd == "open_external" && args && args->contains("url") && (*args)["url"].is_string()) {
      const std::string url = (*args)["url"].get<std::string>();
      FUZZ_CHECK(!answer.ok());
      if (!inScope(url)) FUZZ_CHECK(answer.refusal().text == "Not allowed to open url " + url);
    }

    if (cmd == "launch_urls" && args) {
      FUZZ_CHECK(answer.ok());
      FUZZ_CHECK(page["value"] == (launchUrls ? json(launchUrls->texts()) : json(nullptr)));
    }

    if (cmd == "listen" && answer.ok()) {
      const std::string event = (*args)["event"].get<std::string>();
      FUZZ_CHECK(validEventName(event));
      FUZZ_CHECK(page["value"].is_number_unsigned());
      const auto id = page["value"].get<rirozu::ListenerId>();
      FUZZ_CHECK(id > lastId);
      lastId = id;
      live[id] = event;
    } else if (cmd == "listen" && args && wellFormedListen(*args) &&
               !validEventName((*args)["event"].get<std::string>())) {
      FUZZ_CHECK(!answer.ok());
      FUZZ_CHECK(answer.refusal().text == "only alphanumeric, '-', '/', ':', '_' permitted for event names: " +
                                              (*args)["event"].get<std::string>());
    }

    if (cmd == "unlisten" && answer.ok()) {
      FUZZ_CHECK(page["value"].is_null());
      const json& id = (*args)["eventId"];
      const json& event = (*args)["event"];
      // Compared as strings: json against std::string is ambiguous under C++20 with nlohmann-json 3.11.
      const auto sameEvent = [&](const std::string& name) {
        return event.is_string() && name == event.get_ref<const std::string&>();
      };
      if (id.is_number_unsigned() || id.is_number_integer()) {
        auto found = live.find(id.get<rirozu::ListenerId>());
        if (found != live.end() && sameEvent(found->second)) live.erase(found);
      } else if (id.is_number_float()) {
        auto found = live.find(static_cast<rirozu::ListenerId>(id.get<double>()));
        if (found != live.end() && sameEvent(found->second)) live.erase(found);
      }
    }

    if (!answer.ok()) FUZZ_CHECK(listeners.size() == sizeBefore);
    FUZZ_CHECK(listeners.size() == live.size());
  }

  // An emission reaches exactly the live listeners of its event, in registration order.
  std::map<std::string, std::vector<rirozu::ListenerId>> byEvent;
  for (const auto& [id, event] : live) byEvent[event].push_back(id);
  for (const auto& [event, ids] : byEvent) FUZZ_CHECK(listeners.idsForEmitToAll(event) == ids);
  return 0;
}
