#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/host_config.h"
#include "core/phase_mark.h"

namespace rirozu::gtk {

// Start-up faults a test build can inject (environment RIROZU_TEST_FAULT).
enum class TestFault { None, StartupThread, HostConfig, Application };

// What a test asked of this run: to be driven by WebKitWebDriver, and a fault to inject.
struct TestAutomation {
  bool driven = false;
  TestFault fault = TestFault::None;
};

// In a build with test hooks: removes "--automation" from `args` and reads the injected fault.
// In any other build: asks for nothing and leaves `args` alone.
TestAutomation takeTestAutomation(std::vector<char*>& args);

// With RIROZU_TEST_LOAD_MARK set, prints "load-finished" on stdout when the view's first load
// completes, so tests and measurements can time start-up; with RIROZU_TEST_EVAL set as well, then
// evaluates that script in the page and prints "eval-result <JSON>". It also marks the window's
// mapping and the load as phases, and once the page has painted prints "page-timing <JSON>" with the
// page's own times of DOMContentLoaded and first contentful paint (test builds only; no-op otherwise).
void markFirstLoad(WebKitWebView* view);

// markPhase, for the first time only.
void markPhaseOnce(const char* name);

// With RIROZU_TEST_FOREIGN_ORIGIN set, the main window may also show pages of that origin, so tests can check
// what such a page can reach (test builds only; none otherwise).
std::optional<std::string> testForeignOrigin();

// With RIROZU_TEST_WEB_EXTENSIONS naming a folder, the web process loads the extensions in it, and SIGUSR1 sends
// them "collect-garbage", so a measurement can ask for a full JavaScript collection (test builds only; no-op
// otherwise). Call it before the first web view.
void loadTestWebExtensions(WebKitWebContext* context);

// The main window's web view; the window is made and shown first if it does not exist yet.
using MainViewShower = std::function<WebKitWebView*()>;

// Lets WebKitWebDriver drive the main window's web view (test builds only; no-op otherwise). `config` outlives
// `context`.
void enableAutomation(WebKitWebContext* context, const HostConfig& config, MainViewShower showMainView);

}  // namespace rirozu::gtk
