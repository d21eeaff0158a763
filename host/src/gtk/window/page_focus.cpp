#include "gtk/window/page_focus.h"

namespace rirozu::gtk {

namespace {

// Focus left and entered again: a blur and a focus make WebKit report the same element as focused once more. In a
// world of its own, so the page's scripts see nothing but the two events.
constexpr const char* kRefocusScript =
    "(() => { const focused = document.activeElement;"
    " if (focused && focused !== document.body) { focused.blur(); focused.focus({ preventScroll: true }); } })();";
constexpr const char* kScriptWorld = "rirozu-page-focus";

gboolean refocusPageElement(GtkWidget* view, GdkEventFocus*, gpointer) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kRefocusScript, -1, kScriptWorld, nullptr, nullptr,
                                      nullptr, nullptr);
  return FALSE;
}

}  // namespace

void announcePageFocus(WebKitWebView* view) {
  // The view's own accessible only holds the page's tree; with neither name nor state, Orca reads it as "grayed".
  // GTK reports no focus on a redundant object, which is what it is.
  atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(view)), ATK_ROLE_REDUNDANT_OBJECT);
  g_signal_connect_after(view, "focus-in-event", G_CALLBACK(refocusPageElement), nullptr);
}

}  // namespace rirozu::gtk
