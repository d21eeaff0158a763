/*
 * Overrides LANGUAGE for this process but remembers the value found before the first override, so
 * launched programs can be given it back.
 */
#include "gtk/user_language.h"

#include <optional>
#include <string>

namespace rirozu::gtk {

namespace {

// Tells "not read yet" from "read, but unset", since the optional below is empty in both cases.
bool noted = false;
std::optional<std::string> userLanguage;

}  // namespace

void setProcessLanguage(const char* language) {
  if (!noted) {
    if (const char* own = g_getenv("LANGUAGE")) userLanguage = own;
    noted = true;
  }
  g_setenv("LANGUAGE", language, TRUE);
}

void keepUserLanguage(GAppLaunchContext* context) {
  if (!noted) return;
  if (userLanguage)
    g_app_launch_context_setenv(context, "LANGUAGE", userLanguage->c_str());
  else
    g_app_launch_context_unsetenv(context, "LANGUAGE");
}

}  // namespace rirozu::gtk
