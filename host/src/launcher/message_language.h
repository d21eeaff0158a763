#pragma once

#include <string_view>

namespace rirozu::launcher {

// The language of the launcher's own texts on the terminal, "de" or "en", from the user's environment as gettext
// reads it: when LANGUAGE is set, its first German or English entry (English when it has none); else the locale of
// LC_ALL, LC_MESSAGES or LANG, the first that is set and not empty; English when that is not German. Unlike gettext,
// LANGUAGE counts under the C locale as well: a terminal's user who sets it means it. Null stands for an unset
// variable.
std::string_view chooseMessageLanguage(const char* language, const char* lcAll, const char* lcMessages,
                                       const char* lang);

}  // namespace rirozu::launcher
