#include "gtk/page/pinned_defaults.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

// The document's own print or full screen request is refused: the application has nothing to print, and the
// window's full screen belongs to the user.
gboolean refuse(WebKitWebView*, gpointer) { return TRUE; }

gboolean refusePrinting(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

gboolean refusePermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// The page signs in through the browser; a challenge from anywhere is answered as a user's "Cancel" would be,
// so the response's own body shows and no login dialog appears.
gboolean refuseAuthentication(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
  webkit_authentication_request_cancel(request);
  return TRUE;
}

// Features of the engine that have no setting of their own, by their identifiers.
void turnOffFeatures(WebKitSettings* settings, std::initializer_list<std::string_view> identifiers) {
  const GlibPtr<WebKitFeatureList, &webkit_feature_list_unref> features(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    const std::string_view identifier = webkit_feature_get_identifier(feature);
    if (std::find(identifiers.begin(), identifiers.end(), identifier) != identifiers.end())
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
}

// What WebKitGTK 2.50 leaves of media with every media setting off: the MediaSource constructors, whose type checks
// start GStreamer in the web process, and the Audio constructor, which still makes an audio element that loads and
// plays. They go before any script of any frame runs.
void removeMediaConstructors(WebKitUserContentManager* contentManager) {
  static constexpr char kScript[] =
      "for (const name of ['Audio', 'HTMLMediaElement', 'HTMLAudioElement', 'HTMLVideoElement', 'MediaSource',"
      " 'ManagedMediaSource', 'SourceBuffer', 'SourceBufferList', 'ManagedSourceBuffer']) delete window[name];";
  const GlibPtr<WebKitUserScript, &webkit_user_script_unref> script(webkit_user_script_new(
      kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(contentManager, script.get());
}

}  // namespace

void clearUnsafeEngineVariables(bool keepInspector) {
  struct Variable {
    const char* name;
    bool inspector;
  };
  for (const Variable variable :
       {Variable{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", false}, Variable{"WEBKIT_INSPECTOR_SERVER", true},
        Variable{"WEBKIT_INSPECTOR_HTTP_SERVER", true}}) {
    if (!g_getenv(variable.name) || (variable.inspector && keepInspector)) continue;
    g_unsetenv(variable.name);
    g_message("%s is not honoured and was cleared", variable.name);
  }
}

void pinWebViewDefaults(WebKitWebView* view) {
  g_object_set(webkit_web_view_get_settings(view), "enable-developer-extras", FALSE,
               "javascript-can-open-windows-automatically", FALSE, "allow-file-access-from-file-urls", FALSE,
               "allow-universal-access-from-file-urls", FALSE, "allow-top-navigation-to-data-urls", FALSE,
               "enable-fullscreen", FALSE, nullptr);
  // Engine features the page never uses stay off: each is attack surface, and WebGL and media (GStreamer) keep
  // their own memory and threads in the web process. The page plays no sound or video.
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  g_object_set(settings, "enable-webgl", FALSE, "enable-webaudio", FALSE, "enable-media-stream", FALSE,
               "enable-mediasource", FALSE, "enable-media", FALSE, "enable-encrypted-media", FALSE,
               "enable-media-capabilities", FALSE, nullptr);
  // Media features with no setting of their own.
  turnOffFeatures(settings, {"ManagedMediaSource", "MediaSession", "MediaRecorder", "MediaDevices", "WebCodecsAudio",
                             "WebCodecsVideo"});
  removeMediaConstructors(webkit_web_view_get_user_content_manager(view));
  // Stateless refusals: nothing to tie.
  g_signal_connect(view, "print", G_CALLBACK(refusePrinting), nullptr);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(refuse), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(refusePermission), nullptr);
  g_signal_connect(view, "authenticate", G_CALLBACK(refuseAuthentication), nullptr);
}

}  // namespace rirozu::gtk
