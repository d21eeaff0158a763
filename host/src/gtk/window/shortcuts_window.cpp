#include "gtk/window/shortcuts_window.h"

#include <glib/gi18n-lib.h>

#include <string>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kHelpOverlay = "/com/rirozu/Control/shell/gtk/help-overlay.ui";

// Every widget under `widget`, GTK's internal children too (the shortcuts window builds its own header bar).
template <typename Visit>
void forEachWidget(GtkWidget* widget, const Visit& visit) {
  visit(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) { forEachWidget(child, *static_cast<const Visit*>(data)); },
      const_cast<Visit*>(&visit));
}

void nameWidget(GtkWidget* widget, const char* name) { atk_object_set_name(gtk_widget_get_accessible(widget), name); }

// GTK's search button shows an icon only, and the toolkit gives it no name.
void nameSearchButton(GtkWidget* widget) {
  if (!GTK_IS_TOGGLE_BUTTON(widget) || GTK_IS_MENU_BUTTON(widget) || !GTK_IS_IMAGE(gtk_bin_get_child(GTK_BIN(widget))))
    return;
  gtk_widget_set_tooltip_text(widget, _("Search"));
  nameWidget(widget, _("Search"));
}

// The keys as GTK writes them for people ("Strg+Q"); an action's keys are filled in by the window.
std::string keysLabel(GtkWidget* shortcut) {
  GlibText accelerators;
  g_object_get(shortcut, "accelerator", &accelerators, nullptr);
  std::string label;
  if (!accelerators) return label;
  const GlibPtr<char*, &g_strfreev> each(g_strsplit(accelerators.get(), " ", -1));
  for (char** accelerator = each.get(); *accelerator; ++accelerator) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(*accelerator, &key, &modifiers);
    if (!key) continue;
    const GlibText text(gtk_accelerator_get_label(key, modifiers));
    label += (label.empty() ? "" : ", ") + std::string(text.get());
  }
  return label;
}

// Where the focus is shows, as on GTK's own controls.
constexpr const char* kFocusStyle =
    "shortcut:focus { outline: 2px solid @theme_selected_bg_color; outline-offset: 2px; border-radius: 4px;"
    " background-color: alpha(@theme_selected_bg_color, 0.15); }";

void showFocus(GtkWidget* widget) {
  static GtkCssProvider* const style = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kFocusStyle, -1, nullptr);
    return provider;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A stop of its own for each shortcut, named by what it does and its keys; its group is the list around it.
void makeReadable(GtkWidget* widget) {
  if (GTK_IS_SHORTCUTS_GROUP(widget)) {
    GlibText title;
    g_object_get(widget, "title", &title, nullptr);
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    atk_object_set_role(accessible, ATK_ROLE_LIST);
    if (title) atk_object_set_name(accessible, title.get());
  } else if (GTK_IS_SHORTCUTS_SHORTCUT(widget)) {
    GlibText title;
    g_object_get(widget, "title", &title, nullptr);
    const std::string keys = keysLabel(widget);
    const std::string name = std::string(title ? title.get() : "") + (keys.empty() ? "" : ": " + keys);
    gtk_widget_set_can_focus(widget, TRUE);
    showFocus(widget);
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    atk_object_set_role(accessible, ATK_ROLE_LIST_ITEM);
    atk_object_set_name(accessible, name.c_str());
  }
}

}  // namespace

void buildShortcutsWindow(GtkApplicationWindow* window) {
  const GlibPtr<GtkBuilder> builder(gtk_builder_new_from_resource(kHelpOverlay));
  auto* shortcuts = GTK_SHORTCUTS_WINDOW(gtk_builder_get_object(builder.get(), "help_overlay"));
  // The window fills in the keys of each action here.
  gtk_application_window_set_help_overlay(window, shortcuts);
  forEachWidget(GTK_WIDGET(shortcuts), [](GtkWidget* widget) {
    nameSearchButton(widget);
    makeReadable(widget);
  });
}

}  // namespace rirozu::gtk
