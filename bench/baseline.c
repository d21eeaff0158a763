// Bare-engine baseline: one GTK 3 window with a WebKit2GTK 4.1 view (the host's toolkit) that shows the
// page build's files straight from disk through a custom scheme (no embedding, no compression, no
// policy). Like the host's test build it prints "load-finished" when the first load completes, and
// "phase <name> <µs since the epoch>" at the same start-up marks, then "page-timing <JSON>" once the
// page has painted.
// Usage: bench-baseline <dist folder> [document-viewer] [no-acceleration]
// The optional words try engine settings that may lower memory, for side-by-side measurement.
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

#include "gtk/testing/page_timing_script.h"

static const char* dist;
static gboolean documentViewer, noAcceleration, firstRequestSeen;

static void mark(const char* phase) {
  printf("phase %s %" G_GINT64_FORMAT "\n", phase, g_get_real_time());
  fflush(stdout);
}

static void serve(WebKitURISchemeRequest* request, gpointer unused) {
  (void)unused;
  if (!firstRequestSeen) mark("first-asset-request");
  firstRequestSeen = TRUE;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || strcmp(path, "/") == 0 || strcmp(path, "") == 0) path = "/index.html";
  char* file = g_build_filename(dist, path, NULL);
  gchar* bytes = NULL;
  gsize length = 0;
  GError* error = NULL;
  if (!g_file_get_contents(file, &bytes, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    const char* type = g_str_has_suffix(path, ".js")    ? "text/javascript"
                       : g_str_has_suffix(path, ".css") ? "text/css"
                                                        : "text/html";
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, (gssize)length, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)length, type);
    g_object_unref(stream);
  }
  g_free(file);
}

static void pageTimingReady(GObject* view, GAsyncResult* result, gpointer unused) {
  (void)unused;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  if (!value) return;
  char* json = jsc_value_to_string(value);
  printf("page-timing %s\n", json);
  fflush(stdout);
  g_free(json);
  g_object_unref(value);
}

static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer unused) {
  (void)unused;
  if (event != WEBKIT_LOAD_FINISHED) return;
  mark("load-finished");
  printf("load-finished\n");
  fflush(stdout);
  webkit_web_view_call_async_javascript_function(view, kPageTimingScript, -1, NULL, NULL, NULL, NULL, pageTimingReady,
                                                 NULL);
}

static gboolean mapped(GtkWidget* window, GdkEvent* event, gpointer unused) {
  (void)window, (void)event, (void)unused;
  mark("window-shown");
  return FALSE;
}

static void startup(GApplication* app, gpointer unused) {
  (void)app, (void)unused;
  mark("gtk-ready");
}

static void activate(GtkApplication* app, gpointer unused) {
  (void)unused;
  WebKitWebContext* context = webkit_web_context_get_default();
  // The host's engine set-up: a sandboxed web process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  if (documentViewer) webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "bench-app", serve, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bench-app");
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new();
  if (noAcceleration) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(mapped), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench-app://localhost/index.html");
  mark("load-started");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
  mark("main");
  if (argc < 2) {
    fprintf(stderr, "usage: %s <dist folder> [document-viewer] [no-acceleration]\n", argv[0]);
    return 2;
  }
  dist = argv[1];
  for (int i = 2; i < argc; i++) {
    documentViewer |= strcmp(argv[i], "document-viewer") == 0;
    noAcceleration |= strcmp(argv[i], "no-acceleration") == 0;
  }
  GtkApplication* app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "startup", G_CALLBACK(startup), NULL);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  int status = g_application_run(G_APPLICATION(app), 1, argv);
  g_object_unref(app);
  return status;
}
