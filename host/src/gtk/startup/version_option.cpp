/*
 * Declares "--version" to GApplication and answers it from the local-options signal, where the
 * handler's return value decides whether the launch goes on.
 */
#include "gtk/startup/version_option.h"

#include <cstdio>

namespace rirozu::gtk {

namespace {

gint onLocalOptions(GApplication*, GVariantDict* options, gpointer version) {
  // A negative result lets the launch continue; zero or more ends it with that exit status.
  if (!g_variant_dict_contains(options, "version")) return -1;
  std::printf("Rirozu Control %s\n", static_cast<const std::string*>(version)->c_str());
  return 0;
}

}  // namespace

void answerVersionOption(GApplication* app, const std::string& version) {
  g_application_add_main_option(app, "version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, "Show the program's version",
                                nullptr);
  g_signal_connect(app, "handle-local-options", G_CALLBACK(onLocalOptions), const_cast<std::string*>(&version));
}

}  // namespace rirozu::gtk
