#include "gtk/window_language.h"

#include <glib/gi18n-lib.h>
#include <libintl.h>
#include <locale.h>

#include <memory>

#include "core/bridge/script_template.h"
#include "core/glib_ptr.h"
#include "core/bridge/bridge_names.h"
#include "gtk/bridge/bridge_script_sources.h"
#include "gtk/user_language.h"
#include "gtk/window_state.h"

namespace rirozu::gtk {

namespace {

// Beside the bridge's handler in its isolated world, out of the page's reach.
constexpr const char* kPageLanguageHandler = "rirozuPageLanguage";

std::string current = "de";

// The catalogues sit in a "locale" folder beside the executable in the build tree, and in <prefix>/share/locale
// when installed.
std::string localeDir() {
  const GlibText exe(g_file_read_link("/proc/self/exe", nullptr));
  const GlibText dir(g_path_get_dirname(exe ? exe.get() : "."));
  const GlibText beside(g_build_filename(dir.get(), "locale", nullptr));
  if (g_file_test(beside.get(), G_FILE_TEST_IS_DIR)) return beside.get();
  const GlibText installed(g_build_filename(dir.get(), "..", "share", "locale", nullptr));
  return installed.get();
}

// Lives as long as its signal handler on the content manager, which the window's end disconnects.
struct LanguageListener {
  WebKitUserContentManager* contentManager;
  WebKitWebView* view;
  GtkWindow* window;
  std::string pageOrigin;
  std::function<void()> changed;
  gulong handler;
};

std::string originOf(const char* uri) {
  if (!uri) return {};
  const std::string_view text(uri);
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  return std::string(text.substr(0, text.find_first_of("/?#", schemeEnd + 3)));
}

void onLanguageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* listener = static_cast<LanguageListener*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Only our own page's documents speak for the window.
  if (originOf(webkit_web_view_get_uri(listener->view)) != listener->pageOrigin || !jsc_value_is_string(value)) return;
  const GlibText language(jsc_value_to_string(value));
  if (!language || !setWindowLanguage(language.get())) return;
  windowLanguageChanged(listener->window);
  listener->changed();
}

}  // namespace

void initWindowLanguage() {
  // gettext ignores LANGUAGE under the C locale; C.UTF-8 is the same locale with UTF-8 and honours it.
  const char* messages = setlocale(LC_MESSAGES, nullptr);
  if (!messages || g_str_equal(messages, "C") || g_str_equal(messages, "POSIX")) setlocale(LC_MESSAGES, "C.UTF-8");
  bindtextdomain(GETTEXT_PACKAGE, localeDir().c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  current.clear();
  const auto& remembered = rememberedWindowState();
  if (!remembered || !setWindowLanguage(remembered->language)) setWindowLanguage("de");
}

std::string_view windowLanguage() { return current; }

bool setWindowLanguage(std::string_view language) {
  if ((language != "de" && language != "en") || language == current) return false;
  current = language;
  // LANGUAGE governs every catalogue, GTK's too; textdomain() with the same name tells gettext that
  // the environment changed.
  setProcessLanguage(current.c_str());
  textdomain(textdomain(nullptr));
  return true;
}

void followPageLanguage(WebKitUserContentManager* contentManager, WebKitWebView* view, std::string pageOrigin,
                        GtkWindow* window, std::function<void()> changed) {
  webkit_user_content_manager_register_script_message_handler_in_world(contentManager, kPageLanguageHandler,
                                                                       kBridgeWorld);
  const std::string text = fillScriptTemplate(
      kPageLanguageScriptSource, {{"ASSET_ORIGIN", pageOrigin}, {"LANGUAGE_HANDLER", kPageLanguageHandler}});
  const std::string allowed = pageOrigin + "/*";
  const char* const allowList[] = {allowed.c_str(), nullptr};
  const GlibPtr<WebKitUserScript, &webkit_user_script_unref> script(
      webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allowList, nullptr));
  webkit_user_content_manager_add_script(contentManager, script.get());
  const std::string signal = std::string("script-message-received::") + kPageLanguageHandler;
  auto* listener = new LanguageListener{contentManager, view, window, std::move(pageOrigin), std::move(changed), 0};
  listener->handler = g_signal_connect_data(
      contentManager, signal.c_str(), G_CALLBACK(onLanguageMessage), listener,
      [](gpointer data, GClosure*) { delete static_cast<LanguageListener*>(data); }, GConnectFlags(0));
  // The window's "destroy" comes before its view and the view's content manager go.
  g_signal_connect_swapped(
      window, "destroy",
      G_CALLBACK(+[](LanguageListener* l) { g_signal_handler_disconnect(l->contentManager, l->handler); }), listener);
}

}  // namespace rirozu::gtk
