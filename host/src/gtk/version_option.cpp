/*
 * Registers "--version" with GApplication and answers it from the local-options signal with the
 * version compiled into the program.
 */
#include "gtk/version_option.h"

#include <cstdio>

namespace rirozu::gtk {

namespace {

gint onLocalOptions(GApplication*, GVariantDict* options, gpointer) {
  // A negative result continues the normal launch; the 0 below ends it as a success.
  if (!g_variant_dict_contains(options, "version")) return -1;
  std::printf("Rirozu Control %s\n", RIROZU_VERSION);
  return 0;
}

}  // namespace

void answerVersionOption(GApplication* app) {
  g_application_add_main_option(app, "version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, "Show the program's version",
                                nullptr);
  g_signal_connect(app, "handle-local-options", G_CALLBACK(onLocalOptions), nullptr);
}

}  // namespace rirozu::gtk
