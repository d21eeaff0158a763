/*
 * Runs commands sent by the page and encodes their results as JSON. handleBridgeMessage decodes a
 * message, dispatches on the command type and passes a value or a refusal to the answer callback;
 * encodeBridgeAnswer wraps such a result in an "ok" envelope. Values travel as ready JSON text,
 * such as "null", "true" or a listener number, so a handler must not answer with unquoted text.
 */
#include "core/bridge/bridge_commands.h"

#include <nlohmann/json.hpp>

#include "core/bridge/bridge_message.h"
#include "core/bridge/event_name.h"
#include "core/bridge/url_scope.h"

namespace rirozu {

namespace {

using nlohmann::json;

// The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw on it.
std::string dumpText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Merges lambdas into one visitor, so std::visit picks by command type and a command without a
// handler fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang before 17).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string launchUrlsJson(const std::optional<UrlList>& urls) {
  if (!urls) return "null";
  return dumpText(json(urls->texts()));
}

std::string encodeBridgeAnswer(const BridgeAnswer& answer) {
  if (answer.ok()) {
    // The value is JSON produced by this host; it is spliced in rather than re-parsed.
    return R"({"ok":true,"value":)" + answer.value() + "}";
  }
  return R"({"ok":false,"error":)" + dumpText(json(answer.refusal().text)) + "}";
}

void handleBridgeMessage(std::string_view message, const BridgeContext& context, AnswerCallback answer) {
  Outcome<BridgeCommand> decoded = decodeBridgeMessage(message);
  if (!decoded.ok()) {
    answer(decoded.refusal());
    return;
  }
  std::visit(Overloaded{
                 [&](OpenExternalCommand& c) {
                   // The check precedes the move below because the refusal still quotes c.url.
                   if (c.namesApplication || !mayOpenExternally(context.openerScope, c.url)) {
                     answer(Refusal{notAllowedToOpenUrl(c.url)});
                     return;
                   }
                   // The callback holds its own copy of answer, so it does not depend on this
                   // call's stack.
                   context.openUrl(std::move(c.url), [answer](Outcome<void> opened) {
                     answer(opened.ok() ? BridgeAnswer{"null"} : BridgeAnswer{opened.refusal()});
                   });
                 },
                 [&](LaunchUrlsCommand&) { answer(BridgeAnswer{launchUrlsJson(context.launchUrls)}); },
                 [&](ListenCommand& c) {
                   // Checked before listen, so a refused name registers nothing.
                   if (const Outcome<void> named = checkEventName(c.event); !named.ok()) {
                     answer(named.refusal());
                     return;
                   }
                   ListenerId id = context.listeners.listen(std::move(c.event));
                   answer(BridgeAnswer{std::to_string(id)});
                 },
                 [&](UnlistenCommand& c) {
                   context.listeners.unlisten(c.event, c.id);
                   answer(BridgeAnswer{"null"});
                 },
                 [&](NotifyCommand& c) { answer(BridgeAnswer{context.notify(c) ? "true" : "false"}); },
                 [&](PageLanguageCommand& c) {
                   context.followLanguage(c.language);
                   answer(BridgeAnswer{"null"});
                 },
             },
             decoded.value());
}

}  // namespace rirozu
