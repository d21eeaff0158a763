#include <cstdio>
#include <string>
#include <vector>

#include "core/assets/embedded_assets.h"
#include "core/phase_mark.h"
#include "launcher/forward_to_running_instance.h"
#include "launcher/launch_arguments.h"
#include "launcher/load_shell.h"

namespace {

// As for any other wrong use of the command line.
constexpr int kRefusedLaunchStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  rirozu::markPhase("main");
  std::vector<std::string> arguments = rirozu::launcher::encodeUrlArguments(argc, argv);
  // Refused before the session bus is asked: the running window neither hears of it nor comes forward.
  if (const auto checked = rirozu::launcher::checkArguments(arguments); !checked.ok()) {
    std::fprintf(stderr, "rirozu-control: %s; only rirozu: URLs can be opened\n", checked.refusal().text.c_str());
    return kRefusedLaunchStatus;
  }
  // A launch with URLs only, while an instance runs, hands them over without loading GTK and WebKit; every
  // other launch (options, no URL, no instance yet) is the application's own, and GApplication handles it.
  if (rirozu::launcher::onlyUrls(arguments) && rirozu::launcher::forwardToRunningInstance(arguments)) {
    rirozu::markPhase("forwarded");
    return 0;
  }
  return rirozu::launcher::runInShell(arguments, rirozu::embeddedAssetTable());
}
