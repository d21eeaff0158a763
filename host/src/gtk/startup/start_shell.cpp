#include "gtk/startup/start_shell.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/assets/embedded_assets.h"
#include "core/host_config.h"
#include "core/outcome.h"
#include "core/startup_failure.h"
#include "core/startup_thread.h"
#include "gtk/log_writer.h"
#include "gtk/page/pinned_defaults.h"
#include "gtk/page/renderer_fallback.h"
#include "gtk/startup/shell_application.h"
#include "gtk/testing/test_automation.h"

#ifndef RIROZU_SERVICE_ORIGIN
#error "RIROZU_SERVICE_ORIGIN must be defined by the build"
#endif

namespace rirozu::gtk {

namespace {

// The configuration record, built on a thread with an 8 MiB stack while the main thread waits.
HostConfig buildConfig(const AssetTable& assets, TestFault fault) {
  HostConfig config;
  const int threadError = runOnStartupThread(
      [&] {
        Outcome<HostConfig> built = fault == TestFault::HostConfig
                                        ? Refusal{"injected fault"}
                                        : makeHostConfig(assets, embeddedWindowIcon(), RIROZU_SERVICE_ORIGIN);
        if (!built.ok())
          failStartup("error: creating the compiled-in application context failed: " + built.refusal().text);
        config = std::move(built.value());
      },
      kStartupStackBytes, fault == TestFault::StartupThread ? EAGAIN : 0);
  if (threadError)
    failStartup("unable to create thread with 8MiB stack: " + std::string(std::strerror(threadError)) + " (os error " +
                std::to_string(threadError) + ")");
  return config;
}

int runHost(std::vector<char*>& args, const AssetTable& assets, const TestAutomation& automation) {
  // The application exists only once the record does, so nothing of it can see a half-built configuration.
  ShellApplication host(buildConfig(assets, automation.fault), automation.driven);
  const Outcome<void> registered =
      automation.fault == TestFault::Application ? Refusal{"injected fault"} : host.registerWithSession();
  if (!registered.ok()) failStartup("error while running Rirozu Control: " + registered.refusal().text);
  markPhase("registered");
  // "activate" (or "open") creates the window as soon as the loop runs.
  return host.run(args);
}

}  // namespace

int startShell(int argc, char** argv, const AssetTable& assets) {
  installLogWriter();
  markPhase("shell-loaded");
  std::vector<char*> args(argv, argv + argc);
  const TestAutomation automation = takeTestAutomation(args);
  args.push_back(nullptr);
  clearUnsafeEngineVariables(automation.driven);
  chooseRendererForThisMachine();
  return runHost(args, assets, automation);
}

}  // namespace rirozu::gtk
