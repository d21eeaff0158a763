#include "launcher/shell_entry.h"

#include "gtk/run.h"

// The one symbol the shell library exports; the launcher finds it by name.
extern "C" [[gnu::visibility("default")]] int rirozu_shell_run(int argc, char** argv,
                                                               const rirozu::AssetTable* assets) {
  return rirozu::gtk::run(argc, argv, *assets);
}
