#include "gtk/desktop/quit_on_signals.h"

#include <glib-unix.h>

#include <csignal>
#include <initializer_list>

namespace rirozu::gtk {

namespace {

gboolean quit(gpointer data) {
  auto* app = static_cast<GtkApplication*>(data);
  // Each window runs its own end as it is destroyed; the application's list changes meanwhile, so a copy is walked.
  GList* windows = g_list_copy(gtk_application_get_windows(app));
  for (GList* w = windows; w; w = w->next) gtk_widget_destroy(GTK_WIDGET(w->data));
  g_list_free(windows);
  g_application_quit(G_APPLICATION(app));
  return G_SOURCE_CONTINUE;
}

}  // namespace

void quitOnTerminationSignals(GtkApplication* app) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit, app);
}

}  // namespace rirozu::gtk
