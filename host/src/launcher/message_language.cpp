#include "launcher/message_language.h"

#include <optional>

namespace rirozu::launcher {

namespace {

// "de" or "en" for a locale or language name such as "de", "de_AT.UTF-8" or "en_GB@euro"; nothing for others.
std::optional<std::string_view> ownLanguage(std::string_view name) {
  const std::string_view code = name.substr(0, name.find_first_of("_.@"));
  if (code == "de") return "de";
  if (code == "en") return "en";
  return std::nullopt;
}

bool isSet(const char* variable) { return variable && *variable; }

}  // namespace

std::string_view chooseMessageLanguage(const char* language, const char* lcAll, const char* lcMessages,
                                       const char* lang) {
  if (isSet(language)) {
    std::string_view entries(language);
    while (!entries.empty()) {
      const std::size_t colon = entries.find(':');
      if (const auto own = ownLanguage(entries.substr(0, colon))) return *own;
      entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);
    }
    // As with gettext, a list without a language of ours falls to the texts as written, not to the locale.
    return "en";
  }
  for (const char* locale : {lcAll, lcMessages, lang}) {
    if (isSet(locale)) return ownLanguage(locale).value_or("en");
  }
  return "en";
}

}  // namespace rirozu::launcher
