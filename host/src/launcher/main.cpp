#include <string>
#include <vector>

#include "core/assets/embedded_assets.h"
#include "core/phase_mark.h"
#include "launcher/forward_to_running_instance.h"
#include "launcher/launch_arguments.h"
#include "launcher/load_shell.h"

int main(int argc, char** argv) {
  rirozu::markPhase("main");
  std::vector<std::string> arguments = rirozu::launcher::encodeUrlArguments(argc, argv);
  // A launch with URLs only, while an instance runs, hands them over without loading GTK and WebKit; every
  // other launch (options, no URL, no instance yet) is the application's own, and GApplication handles it.
  if (rirozu::launcher::onlyUrls(arguments) && rirozu::launcher::forwardToRunningInstance(arguments)) {
    rirozu::markPhase("forwarded");
    return 0;
  }
  return rirozu::launcher::runInShell(arguments, rirozu::embeddedAssetTable());
}
