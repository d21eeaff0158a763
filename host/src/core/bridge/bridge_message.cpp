/*
 * Turns the JSON text of one page message into a typed command or a refusal, with no other effect.
 * decodeBridgeMessage checks size, syntax and outer shape, then picks a decoder by command name;
 * that decoder checks the arguments and builds the command. The decoders share small helpers that
 * read ids, count characters and word refusals. A command is returned only once its checks have
 * passed, so the caller gets no half-filled one.
 */
#include "core/bridge/bridge_message.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/bridge/bridge_names.h"

namespace rirozu {

namespace {

using nlohmann::json;

// Names taken from the page are echoed in rejections, shortened so a huge name cannot bloat them.
std::string shownName(std::string_view text) {
  constexpr std::size_t kMax = 64;
  std::string shown(text.substr(0, kMax));
  if (text.size() > kMax) shown += "…";
  // The cut counts bytes and can split a multi-byte character; the replace handler then writes
  // U+FFFD where the default one would throw. Dumping as JSON also adds the quotes and escapes
  // control characters.
  return json(shown).dump(-1, ' ', false, json::error_handler_t::replace);
}

Refusal invalidArgument(std::string_view command, std::string_view argument, std::string_view expected) {
  return {"invalid argument `" + std::string(argument) + "` of command " + std::string(command) + ": expected " +
          std::string(expected)};
}

// Largest integer a page number carries exactly.
constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t{1} << 53) - 1;

// Reads an id from an integer or a float spelling: 7 and 7.0 both give 7, while -1, 7.5 and the
// text "7" give none.
std::optional<std::uint64_t> asId(const json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n <= kMaxSafeInteger) return n;
  } else if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
  } else if (value.is_number_float()) {
    double d = value.get<double>();
    // The range is tested first because converting a double outside the target's range is
    // undefined. The round trip then rejects fractions: 7.5 comes back as 7.
    if (d >= 0 && d <= static_cast<double>(kMaxSafeInteger) && d == static_cast<double>(static_cast<std::uint64_t>(d)))
      return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

Outcome<BridgeCommand> decodeOpenExternal(const json& args) {
  auto url = args.find("url");
  if (url == args.end()) return Refusal{std::string("missing argument `url` of command ") + kCommandOpenExternal};
  if (!url->is_string()) return invalidArgument(kCommandOpenExternal, "url", "a text");
  OpenExternalCommand command{url->get<std::string>()};
  auto with = args.find("with");
  // A null `with` counts as absent. A text is not kept; the command records only that one was
  // given.
  if (with != args.end() && !with->is_null()) {
    if (!with->is_string()) return invalidArgument(kCommandOpenExternal, "with", "a text or null");
    command.namesApplication = true;
  }
  return BridgeCommand{std::move(command)};
}

Outcome<BridgeCommand> decodeListen(const json& args) {
  auto event = args.find("event");
  if (event == args.end() || !event->is_string()) return invalidArgument(kCommandListen, "event", "a text");
  auto target = args.find("target");
  if (target == args.end() || !target->is_object()) return invalidArgument(kCommandListen, "target", "an object");
  auto kind = target->find("kind");
  if (kind == target->end() || !kind->is_string()) return invalidArgument(kCommandListen, "target.kind", "a text");
  auto handler = args.find("handler");
  // An absent handler becomes an empty id here, so a missing and a malformed handle share one
  // refusal.
  std::optional<std::uint64_t> handle = handler == args.end() ? std::nullopt : asId(*handler);
  if (!handle) return invalidArgument(kCommandListen, "handler", "a callback handle");
  return BridgeCommand{ListenCommand{event->get<std::string>()}};
}

Outcome<BridgeCommand> decodeUnlisten(const json& args) {
  auto event = args.find("event");
  if (event == args.end() || !event->is_string()) return invalidArgument(kCommandUnlisten, "event", "a text");
  auto id = args.find("eventId");
  std::optional<std::uint64_t> listenerId = id == args.end() ? std::nullopt : asId(*id);
  if (!listenerId) return invalidArgument(kCommandUnlisten, "eventId", "a listener id");
  return BridgeCommand{UnlistenCommand{event->get<std::string>(), *listenerId}};
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and counts as
// 1. This relies on valid UTF-8, which the JSON parser has ensured.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Walks the keys that were sent instead of looking up expected ones, so an unknown key refuses the
// whole command; the other decoders ignore extra keys.
Outcome<BridgeCommand> decodeNotify(const json& args) {
  NotifyCommand command;
  for (const auto& [key, value] : args.items()) {
    if (key == "title" || key == "body") {
      if (!value.is_string()) return invalidArgument(kCommandNotify, key, "a text");
      std::string text = value.get<std::string>();
      if (characters(text) > kMaxNotificationChars)
        return Refusal{"argument `" + key + "` of command notify is longer than " +
                       std::to_string(kMaxNotificationChars) + " characters"};
      (key == "title" ? command.title : command.body) = std::move(text);
    } else if (key == "project") {
      // A project may be a text or a number: 42 is stored as "42". An empty or overlong text falls
      // through to asId, which gives none for a text, and so ends in the refusal.
      if (value.is_string() && !value.get_ref<const std::string&>().empty() &&
          characters(value.get_ref<const std::string&>()) <= kMaxNotificationChars)
        command.project = value.get<std::string>();
      else if (auto id = asId(value))
        command.project = std::to_string(*id);
      else
        return invalidArgument(kCommandNotify, "project", "a project id");
    } else {
      return Refusal{"command notify takes a title, a body and a project only, not " + shownName(key)};
    }
  }
  // A missing key leaves its field empty, so testing after the loop catches absent and empty
  // values alike. The body has no such test and may stay empty.
  if (command.title.empty()) return invalidArgument(kCommandNotify, "title", "a text that is not empty");
  if (command.project.empty()) return invalidArgument(kCommandNotify, "project", "a project id");
  return BridgeCommand{std::move(command)};
}

Outcome<BridgeCommand> decodePageLanguage(const json& args) {
  auto language = args.find("language");
  if (language == args.end() || !language->is_string())
    return invalidArgument(kCommandPageLanguage, "language", "a text");
  return BridgeCommand{PageLanguageCommand{language->get<std::string>()}};
}

}  // namespace

Outcome<BridgeCommand> decodeBridgeMessage(std::string_view message) {
  if (message.size() > kMaxBridgeMessageBytes) return Refusal{"bridge message too large"};
  // With exceptions off, a syntax error yields a discarded value instead of a throw.
  json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return Refusal{"malformed bridge message"};
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return Refusal{"malformed bridge message: no command name"};
  const std::string& name = cmd->get_ref<const std::string&>();

  static const json kNoArgs = json::object();
  // Absent or null arguments read as an empty object, so the decoder itself reports what is
  // missing. The pointer avoids a copy and stays valid because `parsed` lives until the return.
  const json* args = &kNoArgs;
  if (auto a = parsed.find("args"); a != parsed.end() && !a->is_null()) {
    if (!a->is_object()) return Refusal{"malformed bridge message: arguments must be an object"};
    args = &*a;
  }

  if (name == kCommandOpenExternal) return decodeOpenExternal(*args);
  if (name == kCommandLaunchUrls) return BridgeCommand{LaunchUrlsCommand{}};
  if (name == kCommandListen) return decodeListen(*args);
  if (name == kCommandUnlisten) return decodeUnlisten(*args);
  if (name == kCommandNotify) return decodeNotify(*args);
  if (name == kCommandPageLanguage) return decodePageLanguage(*args);
  return Refusal{"command " + shownName(name) + " is not allowed by the host bridge"};
}

}  // namespace rirozu
