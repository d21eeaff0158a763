#include "gtk/page/service_languages.h"

#include <string>

namespace rirozu::gtk {

void preferPageLanguage(WebKitWebContext* context, std::string_view language) {
  const std::string tag(language);
  const gchar* const languages[] = {tag.c_str(), nullptr};
  // WebKit copies the list; the network process takes it for the requests that follow.
  webkit_web_context_set_preferred_languages(context, languages);
}

}  // namespace rirozu::gtk
