/*
 * Carries messages between a web view's page and the core's bridge commands, and events back to
 * the page. installBridge registers the message handler, adds the scripts and ties a ViewBridge to
 * the view. A message reaches onMessage, which checks its origin and type and passes it to
 * handleBridgeMessage together with a callback for the answer. Events go the other way, from
 * emitToAllListeners through the hub's list of views to each view's emit. The hub is the state all
 * bridges share, while listeners are kept per view.
 */
#include "gtk/bridge_transport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge_commands.h"
#include "core/event_emission.h"
#include "core/listener_registry.h"
#include "core/script_template.h"
#include "gtk/background_task.h"
#include "gtk/bridge_script_sources.h"
#include "gtk/gobject_ptr.h"
#include "gtk/url_opener.h"

namespace rirozu::gtk {

namespace {

// The bridge belongs to the origin the main window shows: the asset origin, or in a development
// build the development server.
std::string pageOrigin(const HostConfig& config) {
#ifdef RIROZU_DEV_SERVER
  return config.development.serverUrl();
#else
  return config.assetOrigin;
#endif
}


// The page's own world never sees these: the handler lives in the isolated world only.
constexpr const char* kWorldName = "rirozu-bridge";
// Used for the registration, the detail of the signal and the script placeholder. All three must
// agree or messages don't arrive.
constexpr const char* kHandlerName = "rirozuBridge";
constexpr const char* kEmitFunction = "__rirozuBridgeEmit";
// Key under which the view holds its ViewBridge. Setting it a second time on a view would delete
// the first bridge.
constexpr const char* kDataKey = "rirozu-bridge";

// Drops the reference that onMessage takes. The shared pointer around it lets the answer callback
// be copied, and the reply is released with the last copy.
struct ReplyDeleter {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyRef = std::shared_ptr<WebKitScriptMessageReply>;

class GtkBridgePlatform final : public BridgePlatform {
 public:
  void openUrl(std::string url, std::function<void(std::optional<std::string>)> done) override {
    openUrlWithDefaultHandler(std::move(url), std::move(done));
  }
  void runInBackground(std::function<BridgeAnswer()> work, AnswerCallback done) override {
    // Written by the worker thread and read afterwards on the main context. The two never overlap,
    // because done runs only after work has returned, so no lock is needed.
    auto answer = std::make_shared<BridgeAnswer>();
    runOffMainThread([answer, work = std::move(work)] { *answer = work(); },
                     [answer, done = std::move(done)] { done(std::move(*answer)); });
  }
};

class ViewBridge;

// Every view with a bridge, and the store they share; main thread only except the store.
struct BridgeHub {
  LaunchUrlStore store;
  // Not owned. Each bridge adds itself in its constructor and removes itself in its destructor.
  std::vector<ViewBridge*> views;
};

BridgeHub& hub() {
  static BridgeHub* instance = new BridgeHub();  // lives until the process ends; worker threads may still read it
  return *instance;
}

std::string originOf(const char* uri) {
  if (!uri) return {};
  std::string_view text(uri);
  auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  auto pathStart = text.find_first_of("/?#", schemeEnd + 3);
  return std::string(text.substr(0, pathStart));
}

class ViewBridge {
 public:
  ViewBridge(WebKitUserContentManager* contentManager, WebKitWebView* view, const HostConfig& config)
      : contentManager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(contentManager))), view_(view), config_(config) {
    // The detail after "::" limits the signal to this one handler name.
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    messageHandler_ = g_signal_connect(contentManager_.get(), signal.c_str(), G_CALLBACK(onMessage), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    hub().views.push_back(this);
  }

  ~ViewBridge() {
    std::erase(hub().views, this);
    // The content manager can outlive the view, and a handler left on it would be called with a
    // deleted bridge. The reference held in contentManager_ makes sure the manager still exists
    // here.
    g_signal_handler_disconnect(contentManager_.get(), messageHandler_);
  }

  // The hub and the signal handlers hold this object's address, so a copy would not be registered
  // anywhere, yet its destructor would disconnect the original's handler.
  ViewBridge(const ViewBridge&) = delete;
  ViewBridge& operator=(const ViewBridge&) = delete;

  void emit(std::string_view event, const UrlList& payload) {
    auto ids = listeners_.idsForEmitToAll(event);
    if (ids.empty()) return;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    // The message travels as a named argument and not as part of the script text, so it needs no
    // escaping for JavaScript.
    g_variant_builder_add(&arguments, "{sv}", "message",
                          g_variant_new_string(emissionJson(event, ids, payload).c_str()));
    // The typeof test makes the call return false, instead of throwing, in a document where the
    // relay script did not run.
    std::string body = std::string("return typeof ") + kEmitFunction + " === 'function' ? " + kEmitFunction +
                       "(message) : false;";
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, g_variant_builder_end(&arguments),
                                                   kWorldName, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
    auto* self = static_cast<ViewBridge*>(data);
    // The answer may come after this handler has returned, for instance from background work, so
    // the reply needs a reference of its own. Returning TRUE tells WebKit that the reply is taken
    // care of.
    ReplyRef replyRef(webkit_script_message_reply_ref(reply), ReplyDeleter{});
    // jsc_value_get_context lends its result, and the answer needs the context later to create its
    // string.
    GObjectPtr<JSCContext> context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
    auto answer = [replyRef, context](BridgeAnswer result) {
      g_autoptr(JSCValue) text = jsc_value_new_string(context.get(), encodeBridgeAnswer(result).c_str());
      webkit_script_message_reply_return_value(replyRef.get(), text);
    };
    // The isolated world only relays for our own top-level document; the address of the view is checked
    // again here so that nothing else can act through this handler.
    if (originOf(webkit_web_view_get_uri(self->view_)) != pageOrigin(self->config_)) {
      answer({false, "the host bridge refused a message that does not come from the application's page"});
      return TRUE;
    }
    // jsc_value_to_string would turn a number or an object into text too, so the type is checked
    // first.
    if (!jsc_value_is_string(value)) {
      answer({false, "malformed bridge message"});
      return TRUE;
    }
    g_autofree char* message = jsc_value_to_string(value);
    handleBridgeMessage(message ? message : "",
                        BridgeContext{self->listeners_, hub().store, self->config_.urlScopePatterns, self->platform_},
                        std::move(answer));
    return TRUE;
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has none of the old one's page-side records.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<ViewBridge*>(data)->listeners_.clear();
  }

  GObjectPtr<WebKitUserContentManager> contentManager_;
  WebKitWebView* view_;  // owns this bridge
  const HostConfig& config_;
  gulong messageHandler_ = 0;
  ListenerRegistry listeners_;
  GtkBridgePlatform platform_;
};

std::string renderScript(const char* source, const HostConfig& config) {
  return fillScriptTemplate(source, {{"ASSET_ORIGIN", pageOrigin(config)},
                                     {"HANDLER_NAME", kHandlerName},
                                     {"EMIT_FUNCTION", kEmitFunction},
                                     {"REQUEST_EVENT", "rirozu-bridge-request"},
                                     {"RESPONSE_EVENT", "rirozu-bridge-response"},
                                     {"EMIT_EVENT", "rirozu-bridge-emit"}});
}

// Adds a script to the given world, or to the page's own world when it is null. It runs in the top
// frame only, and at document start, before the page's own scripts can look for what it provides.
void addScript(WebKitUserContentManager* contentManager, const char* source, const HostConfig& config,
               const char* world) {
  std::string text = renderScript(source, config);
  std::string allowed = pageOrigin(config) + "/*";
  const char* const allowList[] = {allowed.c_str(), nullptr};
  std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allowList, nullptr)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr),
      webkit_user_script_unref);
  // The manager keeps its own reference, so the local one can go.
  webkit_user_content_manager_add_script(contentManager, script.get());
}

}  // namespace

void installBridge(WebKitUserContentManager* contentManager, WebKitWebView* view, const HostConfig& config) {
  webkit_user_content_manager_register_script_message_handler_with_reply(contentManager, kHandlerName, kWorldName);
  addScript(contentManager, kBridgeIsolatedWorldScriptSource, config, kWorldName);
  addScript(contentManager, kHostBridgeScriptSource, config, nullptr);
  if (config.linkInterception) addScript(contentManager, kLinkInterceptionScriptSource, config, nullptr);
  // Ties the bridge's life to the view: it is deleted when the view is finalized.
  g_object_set_data_full(G_OBJECT(view), kDataKey, new ViewBridge(contentManager, view, config),
                         [](gpointer data) { delete static_cast<ViewBridge*>(data); });
}

void emitToAllListeners(std::string_view event, const UrlList& payload) {
  // Copied first: a view may go away while its script call is being queued.
  auto views = hub().views;
  for (ViewBridge* view : views) view->emit(event, payload);
}

// The same store that onMessage passes to the commands, one for all views.
LaunchUrlStore& launchUrlStore() { return hub().store; }

}  // namespace rirozu::gtk
