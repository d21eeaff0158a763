/*
 * Gives a test run its switches, a driver's access to the main web view and a report of the first
 * page load on stdout. Command line and environment are read first; later the web context's signal
 * starts a chain in which each driver session gets its own handler for handing out the view.
 * Without RIROZU_TEST_HOOKS the entry points do nothing, so callers need no conditions of their
 * own.
 */
#include "gtk/test_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gtk/main_window.h"

namespace rirozu::gtk {

#ifdef RIROZU_TEST_HOOKS

TestHooks takeTestHooks(std::vector<char*>& args) {
    TestHooks hooks;
    // Every element up to the match goes through strcmp, so the list must not hold its closing
    // null yet. Just the first "--automation" is removed.
    auto automation = std::find_if(args.begin(), args.end(), [](char* a) { return std::strcmp(a, "--automation") == 0; });
    if (automation != args.end()) {
        hooks.automation = true;
        args.erase(automation);
    }
    // An unset or unknown value leaves the fault as it was constructed.
    if (const char* fault = std::getenv("RIROZU_TEST_FAULT")) {
        if (std::strcmp(fault, "startup-thread") == 0) hooks.fault = TestFault::StartupThread;
        else if (std::strcmp(fault, "host-config") == 0) hooks.fault = TestFault::HostConfig;
        else if (std::strcmp(fault, "application") == 0) hooks.fault = TestFault::Application;
    }
    return hooks;
}

namespace {

struct AutomationContext {
    const HostConfig* config;
    GtkApplication* app;
};

WebKitWebView* createWebView(WebKitAutomationSession*, gpointer data) {
    auto* context = static_cast<AutomationContext*>(data);
    // The driver may ask before "activate" ran; activating is idempotent.
    if (!mainWebView()) g_application_activate(G_APPLICATION(context->app));
    // Asked again because the activation above may just have made the view.
    return mainWebView();
}

void automationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* context = static_cast<AutomationContext*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, context->config->productName.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // sscanf fills only the fields it can match, so "2.5" gives 2, 5, 0 and a text without a
    // leading number gives 0, 0, 0.
    std::sscanf(context->config->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(createWebView), context);
}

}  // namespace

void enableAutomation(WebKitWebContext* context, const HostConfig& config, GtkApplication* app) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // Keeps the address of the configuration, not a copy, so it must still exist whenever a driver
    // session starts.
    auto* data = new AutomationContext{&config, app};
    g_signal_connect(context, "automation-started", G_CALLBACK(automationStarted), data);
}

// Only the address matters: as user data it identifies the load handler when that is disconnected.
char loadMarkTag;

void evaluateAndPrint(WebKitWebView* view, const char* script) {
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                std::printf("eval-result {\"error\":\"%s\"}\n", error ? error->message : "unknown");
                if (error) g_error_free(error);
            } else {
                // A value JSON cannot express, such as undefined, comes back as null and is
                // printed as the bare word.
                char* json = jsc_value_to_json(value, 0);
                std::printf("eval-result %s\n", json ? json : "undefined");
                g_free(json);
                g_object_unref(value);
            }
            // Piped stdout is buffered in blocks, so without the flush a waiting test would not
            // see the line in time.
            std::fflush(stdout);
        },
        nullptr);
}

void markFirstLoad(WebKitWebView* view) {
    if (!std::getenv("RIROZU_TEST_LOAD_MARK")) return;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED) return;
                         std::printf("load-finished\n");
                         std::fflush(stdout);
                         if (const char* script = std::getenv("RIROZU_TEST_EVAL")) evaluateAndPrint(v, script);
                         // Matching on the tag removes this handler alone, so later loads of the
                         // same view report nothing.
                         g_signal_handlers_disconnect_matched(v, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                              &loadMarkTag);
                     }),
                     &loadMarkTag);
}

#else

TestHooks takeTestHooks(std::vector<char*>&) { return {}; }
void markFirstLoad(WebKitWebView*) {}
void enableAutomation(WebKitWebContext*, const HostConfig&, GtkApplication*) {}

#endif

}  // namespace rirozu::gtk
