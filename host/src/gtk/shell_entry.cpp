#include "core/shell_entry.h"

#include "build_id.h"
#include "gtk/startup/start_shell.h"

// The two symbols the shell library exports; the launcher finds them by name and compares the id first.
extern "C" [[gnu::visibility("default")]] const char rirozu_shell_build_id[] = RIROZU_BUILD_ID;

extern "C" [[gnu::visibility("default")]] int rirozu_shell_run(int argc, char** argv,
                                                               const rirozu::AssetTable* assets) {
  return rirozu::gtk::startShell(argc, argv, *assets);
}
