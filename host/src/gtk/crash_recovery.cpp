/*
 * Reacts to the end of a view's web process by loading the entry page again, or by putting a text
 * in the view's place when the last end was too recent. The state for this is one Recovery per
 * view, which belongs to the signal connection and is freed with it.
 */
#include "gtk/crash_recovery.h"

#include <gtk/gtk.h>

#include <cstring>

namespace rirozu::gtk {

namespace {

// In microseconds, the unit of g_get_monotonic_time: 10 * 1,000,000.
constexpr gint64 kRepeatWindowMicroseconds = 10 * G_USEC_PER_SEC;

struct Recovery {
  std::string entryUrl;
  // Zero means that no end has been seen yet.
  gint64 lastEnd = 0;
};

const char* stoppedText() {
  const char* const* languages = g_get_language_names();
  // Only the user's first language counts, by its first two letters: "de_AT" gets the German text,
  // everything else the English one.
  if (languages[0] && std::strncmp(languages[0], "de", 2) == 0)
    return "Rirozu Control kann seine Seite nicht anzeigen: Sie wurde zweimal kurz hintereinander beendet. Bitte "
           "schließen Sie die App und öffnen Sie sie erneut.";
  return "Rirozu Control cannot show its page: it stopped twice in a short time. Please close the app and open it "
         "again.";
}

// Takes the view out of its window (the window keeps it, unused, until it closes) and puts the message there.
void showStoppedMessage(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWidget* parent = gtk_widget_get_parent(widget);
  if (!parent) return;
  GtkWidget* window = gtk_widget_get_toplevel(widget);
  // The order matters: the toplevel can be found only while the view is still inside it, and
  // without this reference the removal below could destroy the view while its own signal is being
  // handled.
  g_object_set_data_full(G_OBJECT(window), "rirozu-stopped-view", g_object_ref(widget), g_object_unref);
  gtk_container_remove(GTK_CONTAINER(parent), widget);
  GtkWidget* message = gtk_label_new(stoppedText());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_label_set_selectable(GTK_LABEL(message), TRUE);
  gtk_container_add(GTK_CONTAINER(parent), message);
  gtk_widget_show(message);
}

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // Ended by the host itself (never, today): nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& recovery = *static_cast<Recovery*>(data);
  const gint64 now = g_get_monotonic_time();
  // With an end at 100 s, another at 105 s shows the message. One at 112 s loads again and becomes
  // the new starting point.
  if (recovery.lastEnd && now - recovery.lastEnd < kRepeatWindowMicroseconds) {
    showStoppedMessage(view);
    return;
  }
  recovery.lastEnd = now;
  webkit_web_view_load_uri(view, recovery.entryUrl.c_str());
}

}  // namespace

void recoverFromWebProcessEnd(WebKitWebView* view, std::string entryUrl) {
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), new Recovery{std::move(entryUrl)},
      [](gpointer recovery, GClosure*) { delete static_cast<Recovery*>(recovery); }, GConnectFlags{});
}

}  // namespace rirozu::gtk
