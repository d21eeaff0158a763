#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/embedded_assets.h"
#include "core/phase_mark.h"
#include "launcher/forward_to_running_instance.h"
#include "launcher/launch_arguments.h"
#include "launcher/load_shell.h"
#include "launcher/terminal_options.h"

namespace {

// As for any other wrong use of the command line.
constexpr int kRefusedLaunchStatus = 2;

std::vector<std::string_view> allowedOptions() {
  std::vector<std::string_view> options(std::begin(rirozu::launcher::kReleaseOptions),
                                        std::end(rirozu::launcher::kReleaseOptions));
#ifdef RIROZU_TEST_HOOKS
  options.push_back("--automation");
#endif
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  rirozu::markPhase("main");
  // Refused before the session bus is asked: the running window neither hears of it nor comes forward.
  auto checked = rirozu::launcher::checkArguments(rirozu::launcher::encodeUrlArguments(argc, argv), allowedOptions());
  if (!checked.ok()) {
    std::fprintf(stderr, "rirozu-control: %s; only rirozu: URLs can be opened\n", checked.refusal().text.c_str());
    return kRefusedLaunchStatus;
  }
  std::vector<std::string>& arguments = checked.value();
  // Answered here, as any terminal program would: no display, session bus or window shell is needed for them.
  if (const auto answered = rirozu::launcher::answerTerminalOptions(arguments)) return *answered;
  // A launch with URLs only, while an instance runs, hands them over without loading GTK and WebKit; every
  // other launch (an option, no URL, no instance yet) is the application's own, and GApplication handles it.
  if (rirozu::launcher::onlyUrls(arguments) && rirozu::launcher::forwardToRunningInstance(arguments)) {
    rirozu::markPhase("forwarded");
    return 0;
  }
  return rirozu::launcher::runInShell(arguments, rirozu::embeddedAssetTable());
}
