#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace rirozu::gtk {

// Requests from the page name the page's language ("de" or "en") in Accept-Language, so that the service's own
// texts come back in it; without this WebKit names the process locale ("C" under a plain environment). Call it
// before the first load and again whenever the page's language changes.
void preferPageLanguage(WebKitWebContext* context, std::string_view language);

}  // namespace rirozu::gtk
