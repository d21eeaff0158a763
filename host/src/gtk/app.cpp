#include "gtk/app.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <glob.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/embedded_assets.h"
#include "core/host_config.h"
#include "core/startup_thread.h"
#include "gtk/app_menu.h"
#include "gtk/main_window.h"
#include "gtk/scheme_handler.h"
#include "gtk/test_hooks.h"
#include "gtk/url_delivery.h"

#ifndef RIROZU_SERVICE_ORIGIN
#error "RIROZU_SERVICE_ORIGIN must be defined by the build"
#endif

namespace rirozu::gtk {

namespace {

#ifdef RIROZU_DEV_SERVER
constexpr bool kDevelopmentBuild = true;
#else
constexpr bool kDevelopmentBuild = false;
#endif

constexpr int kFatalStatus = 101;

// Filled once on the start-up thread, read-only afterwards; services get a reference before that.
HostConfig hostConfig;
bool automationMode = false;

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(kFatalStatus);
}

std::string entryUrl(const HostConfig& config) {
    if (kDevelopmentBuild) return config.development.serverUrl();
    return config.assetOrigin + "/" + config.mainWindow.entryDocument;
}

void activate(GtkApplication* app, gpointer) {
    MainWindowOptions options{entryUrl(hostConfig), automationMode};
    const bool existed = mainWebView() != nullptr;
    if (!createMainWindow(app, hostConfig, options)) {
        std::fprintf(stderr, "Failed to setup app: the main window could not be created\n");
        std::exit(EXIT_FAILURE);
    }
    if (!existed) markFirstLoad(mainWebView());
}

// WebKit's DMA-BUF renderer needs a DRM render node; without one (no GPU, virtual displays) the
// web view stays blank, so the host falls back to WebKit's shared-memory path unless told otherwise.
// Without a GPU, GTK's GL renderer runs on a software rasteriser that costs ~110 MiB and ~1 s at
// start; the cairo renderer draws the same window for far less.
void chooseWebRenderer() {
    glob_t nodes{};
    const bool haveRenderNode = glob("/dev/dri/renderD*", 0, nullptr, &nodes) == 0 && nodes.gl_pathc > 0;
    globfree(&nodes);
    if (haveRenderNode) return;
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("GSK_RENDERER", "cairo", FALSE);
}

// Only the primary instance starts up; a second launch just forwards its URLs over D-Bus, so
// the web engine is touched here and not before registration.
void startup(GtkApplication* app, gpointer) {
    WebKitWebContext* context = webkit_web_context_get_default();
    registerAssetScheme(context, hostConfig, hostConfig.activePolicy(kDevelopmentBuild));
    if (automationMode) enableAutomation(context, hostConfig, app);
    installApplicationMenu(app, hostConfig);
}

}  // namespace

void run(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const TestHooks hooks = takeTestHooks(args);
    automationMode = hooks.automation;
    args.push_back(nullptr);

    chooseWebRenderer();

    // 1. The application, with URL arguments delivered through "open".
    GtkApplication* app = gtk_application_new(std::string(kApplicationIdentifier).c_str(), G_APPLICATION_HANDLES_OPEN);

    // 2. The URL-scheme delivery service; it reads the configuration only once the loop runs.
    connectUrlDelivery(app, hostConfig);

    // 3. The configuration record, built on a thread with an 8 MiB stack.
    const int threadError = runOnStartupThread(
        [&] {
            try {
                if (hooks.fault == TestFault::HostConfig) throw std::runtime_error("injected fault");
                hostConfig = makeHostConfig(embeddedAssetTable(), embeddedWindowIcon(), RIROZU_SERVICE_ORIGIN);
            } catch (const std::exception& error) {
                fatal(std::string("error: creating the compiled-in application context failed: ") + error.what());
            }
        },
        kStartupStackBytes, hooks.fault == TestFault::StartupThread ? EAGAIN : 0);
    if (threadError)
        fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(threadError)) + " (os error " +
              std::to_string(threadError) + ")");

    // 4. The application from the record: registration with the session bus; "startup" then adds
    // the asset scheme and the menu.
    g_signal_connect(app, "startup", G_CALLBACK(startup), nullptr);
    g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
    GError* error = nullptr;
    if (hooks.fault == TestFault::Application)
        error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "injected fault");
    else
        g_application_register(G_APPLICATION(app), nullptr, &error);
    if (error) fatal(std::string("error while running Rirozu Control: ") + error->message);

    // 5 and 6. The loop; "activate" creates the window as soon as it runs.
    const int status = g_application_run(G_APPLICATION(app), static_cast<int>(args.size()) - 1, args.data());
    std::exit(status);
}

}  // namespace rirozu::gtk
