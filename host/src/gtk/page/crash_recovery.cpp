#include "gtk/page/crash_recovery.h"

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include <array>
#include <memory>

#include "core/glib_ptr.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

namespace {

// An end within this time of the one before continues a run of ends.
constexpr gint64 kRunWindowUs = 30 * G_TIME_SPAN_SECOND;
// The pause before each automatic load in a run; the end after the last one shows the message instead.
constexpr std::array<guint, 2> kReloadPausesMs{0, 2000};

struct Recovery {
  ~Recovery() {
    if (pendingLoad) g_source_remove(pendingLoad);
  }

  WebKitWebView* view;
  std::string entryUrl;
  std::string productName;
  std::function<void()> forgetDeliveries;
  std::size_t run = 0;
  gint64 lastEnd = 0;
  guint pendingLoad = 0;
  // The message shown in the view's place, and the view's own parent meanwhile.
  GtkWidget* message = nullptr;
  GtkWidget* parent = nullptr;
  SignalConnection processEnded{};
  // The message's button: gone with the message, or disconnected when this goes first.
  SignalConnection reloadClicked{};
};

void loadAgain(Recovery& recovery) {
  recovery.forgetDeliveries();
  webkit_web_view_load_uri(recovery.view, recovery.entryUrl.c_str());
}

gboolean onPauseOver(gpointer data) {
  auto& recovery = *static_cast<Recovery*>(data);
  recovery.pendingLoad = 0;
  loadAgain(recovery);
  return G_SOURCE_REMOVE;
}

constexpr const char* kRecoveryKey = "rirozu-recovery";
constexpr const char* kStoppedViewKey = "rirozu-stopped-view";

// Puts the view back where the message was and loads the page: the user asked for it.
void onReloadClicked(GtkButton*, gpointer data) {
  auto& recovery = *static_cast<Recovery*>(data);
  if (!recovery.message) return;
  GtkWidget* window = gtk_widget_get_toplevel(recovery.message);
  gtk_container_remove(GTK_CONTAINER(recovery.parent), recovery.message);
  recovery.message = nullptr;
  gtk_container_add(GTK_CONTAINER(recovery.parent), GTK_WIDGET(recovery.view));
  // Its parent holds the view again.
  untie(window, kStoppedViewKey);
  gtk_widget_grab_focus(GTK_WIDGET(recovery.view));
  loadAgain(recovery);
}

// Takes the view out of its window (the window keeps it for the button) and puts the message there; the button
// has the focus, so Enter or Space loads the page, and a screen reader starts there.
void showStoppedMessage(Recovery& recovery) {
  GtkWidget* view = GTK_WIDGET(recovery.view);
  GtkWidget* parent = gtk_widget_get_parent(view);
  if (!parent || recovery.message) return;
  recovery.parent = parent;
  tieToObject(gtk_widget_get_toplevel(view), kStoppedViewKey,
              std::make_unique<GlibPtr<WebKitWebView>>(WEBKIT_WEB_VIEW(g_object_ref(view))));
  gtk_container_remove(GTK_CONTAINER(parent), view);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  const GlibText text(g_strdup_printf(_("%s cannot show its page: it stopped several times in a short time."),
                                      recovery.productName.c_str()));
  GtkWidget* label = gtk_label_new(text.get());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  GtkWidget* button = gtk_button_new_with_label(_("Reload"));
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  gtk_style_context_add_class(gtk_widget_get_style_context(button), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  recovery.reloadClicked = SignalConnection(button, "clicked", G_CALLBACK(onReloadClicked), &recovery);
  gtk_container_add(GTK_CONTAINER(box), label);
  gtk_container_add(GTK_CONTAINER(box), button);
  gtk_widget_show_all(box);
  recovery.message = box;
  gtk_container_add(GTK_CONTAINER(parent), box);
  gtk_widget_grab_focus(button);
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  // Ended by the host itself (never, today): nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& recovery = *static_cast<Recovery*>(data);
  const gint64 now = g_get_monotonic_time();
  recovery.run = recovery.lastEnd && now - recovery.lastEnd < kRunWindowUs ? recovery.run + 1 : 1;
  recovery.lastEnd = now;
  if (recovery.pendingLoad) return;
  if (recovery.run > kReloadPausesMs.size()) {
    showStoppedMessage(recovery);
    return;
  }
  recovery.pendingLoad = g_timeout_add(kReloadPausesMs[recovery.run - 1], onPauseOver, &recovery);
}

}  // namespace

void recoverFromWebProcessEnd(WebKitWebView* view, std::string entryUrl, std::string productName,
                              std::function<void()> forgetDeliveries) {
  Recovery& recovery =
      tieToObject(view, kRecoveryKey,
                  std::unique_ptr<Recovery>(
                      new Recovery{view, std::move(entryUrl), std::move(productName), std::move(forgetDeliveries)}));
  recovery.processEnded =
      SignalConnection(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), &recovery);
}

}  // namespace rirozu::gtk
