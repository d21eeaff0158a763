/*
 * Runs the application from registration to the closing of its window. The constructor connects
 * the signals, "startup" prepares what lasts for the whole process (web context, language,
 * notifications), and "activate" builds the window or presents the one that exists. The members
 * window_ and view_ are set together when the window is built and cleared together when it is
 * destroyed, so the other methods test them to learn whether there is a window.
 */
#include "gtk/startup/shell_application.h"

#include "core/startup_failure.h"
#include "gtk/desktop/desktop_appearance.h"
#include "gtk/desktop/launch_context.h"
#include "gtk/desktop/open_request_limit.h"
#include "gtk/desktop/quit_on_signals.h"
#include "gtk/desktop/url_opener.h"
#include "gtk/page/bridge/bridge_injection.h"
#include "gtk/page/context_menu.h"
#include "gtk/page/crash_recovery.h"
#include "gtk/page/downloads.h"
#include "gtk/page/navigation_guard.h"
#include "gtk/page/page_origin.h"
#include "gtk/page/pinned_defaults.h"
#include "gtk/page/scheme_handler.h"
#include "gtk/page/web_context.h"
#include "gtk/startup/version_option.h"
#include "gtk/testing/test_automation.h"
#include "gtk/window/app_menu.h"
#include "gtk/window/main_window.h"
#include "gtk/window/window_language.h"
#include "gtk/window/window_state.h"

namespace rirozu::gtk {

// The lambdas read language_, notifications_ and window_ when they are called, not here, where
// these are still unset; language_ and notifications_ are filled in onStartup.
ShellApplication::ShellApplication(HostConfig config, bool automation)
    : config_(std::move(config)),
      automation_(automation),
      openUrl_([this](std::string url, std::function<void(Outcome<void>)> done) {
        openUrlWithDefaultHandler(std::move(url), displayLaunchContext(language_.get()), std::move(done));
      }),
      // URL arguments arrive through "open"; a second launch forwards them to the running instance over D-Bus.
      app_(gtk_application_new(std::string(kApplicationIdentifier).c_str(), G_APPLICATION_HANDLES_OPEN)),
      pageEvents_(G_APPLICATION(app_.get())),
      notify_([this](const NotifyCommand& c) { return notifications_ && notifications_->show(window_, c); }),
      followLanguage_([this](std::string_view language) {
        // The window test comes first: a window is built only after onStartup has made language_,
        // so it also keeps a null language_ from being dereferenced.
        if (!window_ || !language_->set(language)) return;
        windowLanguageChanged(window_, language_->current());
        relabelMainWindow(window_, config_);
      }) {
  registerShellResources();
  answerVersionOption(G_APPLICATION(app_.get()), config_.version);
  startup_ = SignalConnection(app_.get(), "startup", G_CALLBACK(onStartup), this);
  activate_ = SignalConnection(app_.get(), "activate", G_CALLBACK(onActivate), this);
}

// The bridge goes while its view still exists. Destroying the window then emits "destroy", and
// onWindowDestroyed can still run because no member has been destroyed yet; it finds the bridge
// already empty.
ShellApplication::~ShellApplication() {
  bridge_.reset();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// In the primary instance GApplication emits "startup" during registration, so onStartup has run
// by the time this returns success.
Outcome<void> ShellApplication::registerWithSession() {
  GError* raw = nullptr;
  if (g_application_register(G_APPLICATION(app_.get()), nullptr, &raw)) return Outcome<void>{};
  const GlibError error(raw);
  return Refusal{error ? error->message : "unknown error"};
}

// The last entry of `args` is the closing null and is not counted: three entries give an argc of
// 2. The vector must therefore not be empty.
int ShellApplication::run(std::vector<char*>& args) {
  return g_application_run(G_APPLICATION(app_.get()), static_cast<int>(args.size()) - 1, args.data());
}

// Activation runs onActivate before it returns in the primary instance, so view_ is set when it is
// read below.
WebKitWebView* ShellApplication::showMainWindow() {
  // The driver may ask before "activate" ran; activating is idempotent.
  if (!view_) g_application_activate(G_APPLICATION(app_.get()));
  return view_;
}

// Only the primary instance starts up; a second launch just forwards its URLs over D-Bus, so the web engine
// is touched here and not before registration.
void ShellApplication::onStartup(GApplication* app, gpointer data) {
  refuseOversizedOpenRequests(g_application_get_dbus_connection(app));
  auto* self = static_cast<ShellApplication*>(data);
  self->appearance_ = followDesktopAppearance(g_application_get_dbus_connection(app));
  markPhase("gtk-ready");
  quitOnTerminationSignals(self->app_.get());
  const auto& remembered = rememberedWindowState();
  self->language_ = std::make_unique<WindowLanguage>(remembered ? remembered->language : std::string());
  // The scheme, the download refusal and the automation are all set on this context before
  // createMainWindow builds a view from it.
  self->context_ = makePersistentSandboxedContext(self->config_.identifier);
  registerAssetScheme(self->context_.get(), self->config_);
  refuseDownloads(self->context_.get());
  if (self->automation_)
    enableAutomation(self->context_.get(), self->config_, [self] { return self->showMainWindow(); });
  installApplicationActions(self->app_.get(), self->config_);
  self->notifications_ = std::make_unique<DesktopNotifications>(
      G_APPLICATION(self->app_.get()), [self](const std::string& project) { self->pageEvents_.showProject(project); });
}

void ShellApplication::onActivate(GApplication*, gpointer data) {
  auto* self = static_cast<ShellApplication*>(data);
  // Every activation, and so every delivered URL, brings the window forward. GTK has already taken the
  // request's startup-notification time, so the window manager's focus-stealing prevention lets it through.
  if (self->window_) {
    gtk_window_present(self->window_);
    return;
  }
  self->createMainWindow();
  if (!self->view_) failStartup("Failed to setup app: the main window could not be created");
  markFirstLoad(self->view_);
}

void ShellApplication::createMainWindow() {
  const MainWindow main = buildMainWindow(app_.get(), context_.get(), config_, automation_, language_->current());
  window_ = main.window;
  view_ = main.view;
  // The bridge is in place before the first load.
  const std::string origin = pageOrigin(config_);
  injectBridge(main.contentManager, origin);
  std::vector<std::string> pageOrigins{origin};
  // The additional origin only widens where the view may navigate; the bridge is still injected
  // for, and bound to, `origin` alone.
  if (auto foreign = testForeignOrigin()) pageOrigins.push_back(std::move(*foreign));
  guardNavigation(view_, std::move(pageOrigins), config_.urlScopePatterns, openUrl_);
  limitContextMenuToEditing(view_);
  pinWebViewDefaults(view_);
  recoverFromWebProcessEnd(view_, entryUrl(config_), config_.productName, [this] { pageEvents_.forgetLaunchUrls(); });
  bridge_ =
      std::make_unique<BridgeTransport>(main.contentManager, view_, origin,
                                        BridgeContext{pageEvents_.listeners(), pageEvents_.launchUrls(),
                                                      config_.urlScopePatterns, openUrl_, notify_, followLanguage_});
  notifications_->follow(window_);
  // Until this call showProject returns at once and a URL delivery is only stored; from here on
  // both can reach the page.
  pageEvents_.attach(window_, view_);
  // No window is left after a close, so GtkApplication ends the loop; the bridge goes with the view.
  windowDestroyed_ = SignalConnection(window_, "destroy", G_CALLBACK(onWindowDestroyed), this);

  // The load comes after the guard, the pinned settings and the user scripts, because a script
  // injected at document start reaches only documents loaded after it was added.
  webkit_web_view_load_uri(view_, entryUrl(config_).c_str());
  markPhase("load-started");
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void ShellApplication::onWindowDestroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<ShellApplication*>(data);
  // Clearing the pointers keeps later events off the destroyed widgets. The context and the
  // language stay, so another activation could build a new window from them.
  self->bridge_.reset();
  self->pageEvents_.attach(nullptr, nullptr);
  self->window_ = nullptr;
  self->view_ = nullptr;
}

}  // namespace rirozu::gtk
