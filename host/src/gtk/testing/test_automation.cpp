/*
 * Reads what a test asks for from arguments and environment, then connects the running shell to
 * WebKit's automation, load and extension interfaces and reports on stdout. A driver session
 * travels from the web context's signal to a handler that shows the main window and returns its
 * view, using a target record tied to that context. Load reports start from one-time signal
 * handlers and end in asynchronous script callbacks, so they need a running main loop. Without
 * RIROZU_TEST_HOOKS the entry points are empty stubs.
 */
#include "gtk/testing/test_automation.h"

#include "gtk/testing/page_timing_script.h"

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/glib_ptr.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

#ifdef RIROZU_TEST_HOOKS

TestAutomation takeTestAutomation(std::vector<char*>& args) {
  TestAutomation automation;
  // strcmp reads each element up to the match, so this has to run before the caller appends the
  // closing null to the list.
  auto option = std::find_if(args.begin(), args.end(), [](char* a) { return std::strcmp(a, "--automation") == 0; });
  if (option != args.end()) {
    automation.driven = true;
    args.erase(option);
  }
  // An unset or unrecognised value leaves TestFault::None.
  if (const char* fault = std::getenv("RIROZU_TEST_FAULT")) {
    if (std::strcmp(fault, "startup-thread") == 0)
      automation.fault = TestFault::StartupThread;
    else if (std::strcmp(fault, "host-config") == 0)
      automation.fault = TestFault::HostConfig;
    else if (std::strcmp(fault, "application") == 0)
      automation.fault = TestFault::Application;
  }
  return automation;
}

namespace {

// The driver ends its session by closing the browsing context; as for a user closing the window, the
// application then ends.
void closeWindowOfView(WebKitWebView* view, gpointer) {
  gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
}

// What the driver's session needs, kept by the web context.
struct AutomationTarget {
  // A reference, not a copy: it is read again at the start of each driver session.
  const HostConfig& config;
  MainViewShower showMainView;
  SignalConnection automationStarted;
  // The latest driver session's; an earlier session's goes when the next one starts.
  SignalConnection createWebView;
};

WebKitWebView* createWebView(WebKitAutomationSession*, gpointer target) {
  WebKitWebView* view = static_cast<AutomationTarget*>(target)->showMainView();
  // The driver can ask for a view more than once and may get the same one. Looking for the
  // function's address first keeps a second "close" handler from piling up on it, and the null
  // test comes before because the lookup needs a real object.
  if (view && !g_signal_handler_find(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                     reinterpret_cast<gpointer>(closeWindowOfView), nullptr))
    g_signal_connect(view, "close", G_CALLBACK(closeWindowOfView), nullptr);  // stateless: closes the view's window
  return view;
}

void automationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer target) {
  const HostConfig& config = static_cast<AutomationTarget*>(target)->config;
  const GlibPtr<WebKitApplicationInfo, &webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), config.productName.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Fields that sscanf cannot match keep their zero, so "1.4" is announced as 1.4.0 and
  // "1.4.2-beta" as 1.4.2.
  std::sscanf(config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info.get(), major, minor, micro);
  webkit_automation_session_set_application_info(session, info.get());
  auto* kept = static_cast<AutomationTarget*>(target);
  kept->createWebView = SignalConnection(session, "create-web-view", G_CALLBACK(createWebView), kept);
}

}  // namespace

void enableAutomation(WebKitWebContext* context, const HostConfig& config, MainViewShower showMainView) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The record is stored before its signal is connected because the handler receives its address;
  // the connection is then kept inside the record itself.
  AutomationTarget& target =
      tieToObject(context, "rirozu-automation-target",
                  std::unique_ptr<AutomationTarget>(new AutomationTarget{config, std::move(showMainView), {}, {}}));
  target.automationStarted = SignalConnection(context, "automation-started", G_CALLBACK(automationStarted), &target);
}

void markPhaseOnce(const char* name) {
  // Lives as long as the process and has no lock, so calls must come from one thread. A repeated
  // name makes insert report false and is not marked again.
  static std::set<std::string> marked;
  if (marked.insert(name).second) markPhase(name);
}

// Never read or written: its address is the user data by which the one-time handlers are found.
char loadMarkTag;

void evaluateAndPrint(WebKitWebView* view, const char* script) {
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* raw = nullptr;
        const GlibPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw));
        // Takes ownership only after the finish call above has filled `raw`; taken earlier it
        // would hold null and the error would leak.
        const GlibError error(raw);
        if (!value) {
          std::printf("eval-result {\"error\":\"%s\"}\n", error ? error->message : "unknown");
        } else {
          const GlibText json(jsc_value_to_json(value.get(), 0));
          std::printf("eval-result %s\n", json ? json.get() : "undefined");
        }
        std::fflush(stdout);
      },
      nullptr);
}

// Runs the script as the body of an async function, which is what lets it use await and return.
// The callback comes once the returned promise has settled, possibly well after the load has
// finished.
void printPageTiming(WebKitWebView* view) {
  webkit_web_view_call_async_javascript_function(
      view, kPageTimingScript, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        const GlibPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        if (!value) return;
        // The script already returns JSON text, so it is read as a plain string; converting it to
        // JSON again would add quotes and escapes.
        const GlibText json(jsc_value_to_string(value.get()));
        std::printf("page-timing %s\n", json.get());
        std::fflush(stdout);
      },
      nullptr);
}

void markFirstLoad(WebKitWebView* view) {
  // Only the variable's presence counts, not its value. The view must already sit in its window,
  // and that window must not be mapped yet, or the first mapping is missed.
  if (!std::getenv("RIROZU_TEST_LOAD_MARK")) return;
  // Stateless: the address of `loadMarkTag` only finds these two handlers again, which disconnect themselves.
  g_signal_connect(gtk_widget_get_toplevel(GTK_WIDGET(view)), "map-event",
                   G_CALLBACK(+[](GtkWidget* window, GdkEvent*, gpointer) -> gboolean {
                     markPhase("window-shown");
                     // The match covers this window's handlers only, so the view's load handler
                     // stays connected although it carries the same tag.
                     g_signal_handlers_disconnect_matched(window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                          &loadMarkTag);
                     // FALSE lets GTK go on handling the event.
                     return FALSE;
                   }),
                   &loadMarkTag);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     markPhase("load-finished");
                     std::printf("load-finished\n");
                     std::fflush(stdout);
                     // This and the evaluation below only start work in the page, so "page-timing"
                     // and "eval-result" may be printed in either order, both after
                     // "load-finished".
                     printPageTiming(v);
                     if (const char* script = std::getenv("RIROZU_TEST_EVAL")) evaluateAndPrint(v, script);
                     g_signal_handlers_disconnect_matched(v, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loadMarkTag);
                   }),
                   &loadMarkTag);
}

void loadTestWebExtensions(WebKitWebContext* context) {
  const char* folder = std::getenv("RIROZU_TEST_WEB_EXTENSIONS");
  if (!folder) return;
  webkit_web_context_set_web_extensions_directory(context, folder);
  // The sandboxed web process sees only paths it has been granted; TRUE grants this one read-only.
  webkit_web_context_add_path_to_sandbox(context, folder, TRUE);
  // GLib runs the callback from the main loop rather than inside the signal handler, so it may
  // call WebKit. The source holds its own reference to the context, released when the source is
  // removed.
  g_unix_signal_add_full(
      G_PRIORITY_DEFAULT, SIGUSR1,
      +[](gpointer data) -> gboolean {
        webkit_web_context_send_message_to_all_extensions(WEBKIT_WEB_CONTEXT(data),
                                                          webkit_user_message_new("collect-garbage", nullptr));
        // Keeps the source installed, so later signals ask for a collection too.
        return G_SOURCE_CONTINUE;
      },
      g_object_ref(context), g_object_unref);
}

std::optional<std::string> testForeignOrigin() {
  const char* origin = std::getenv("RIROZU_TEST_FOREIGN_ORIGIN");
  return origin ? std::optional<std::string>(origin) : std::nullopt;
}

#else

TestAutomation takeTestAutomation(std::vector<char*>&) { return {}; }
std::optional<std::string> testForeignOrigin() { return std::nullopt; }
void markFirstLoad(WebKitWebView*) {}
void markPhaseOnce(const char*) {}
void enableAutomation(WebKitWebContext*, const HostConfig&, MainViewShower) {}
void loadTestWebExtensions(WebKitWebContext*) {}

#endif

}  // namespace rirozu::gtk
