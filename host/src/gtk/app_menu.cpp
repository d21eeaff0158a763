/*
 * Builds the menu bar as a GMenu model and registers the actions its items name. Items and actions
 * meet only through strings: an "app." name is looked up on the application, where
 * installApplicationMenu registers it, and a "win." name on the window, where installWindowActions
 * does. A name changed on one side only leaves its item greyed out. Menu objects are held by
 * GlibPtr while they are built, then by the model that contains them, and at the top by the
 * application.
 */
#include "gtk/app_menu.h"

#include "core/glib_ptr.h"
#include "gtk/host.h"
#include "gtk/window_icon.h"

namespace rirozu::gtk {

namespace {

void appendItem(GMenu* menu, const char* label, const char* action) { g_menu_append(menu, label, action); }

using Menu = GlibPtr<GMenu>;

// A new section at the end of `parent`, which keeps it alive.
GMenu* section(GMenu* parent) {
  // The local reference ends with this function, but the link made in the parent holds its own.
  // The returned pointer is therefore borrowed: use it only while the parent lives, and don't
  // unref it.
  const Menu s(g_menu_new());
  // A null label gives a section without a heading, set off from its neighbours by a separator.
  g_menu_append_section(parent, nullptr, G_MENU_MODEL(s.get()));
  return s.get();
}

void showAbout(GSimpleAction*, GVariant*, gpointer host) {
  const Host& self = *static_cast<Host*>(host);
  const HostConfig& config = self.config();
  // Null when the application has no window; GTK then shows the dialog without a parent.
  GtkWindow* parent = gtk_application_get_active_window(self.application());
  const GlibPtr<GdkPixbuf> logo = iconPixbuf(config.windowIconRgba, kWindowIconSize);
  // Name and version only: no comments, website, credits or licence of the configuration.
  gtk_show_about_dialog(parent, "program-name", config.productName.c_str(), "version", config.version.c_str(), "logo",
                        logo.get(), "title", ("About " + config.productName).c_str(), nullptr);
}

// What one editing action needs when it fires. Neither pointer is owned: the view belongs to its
// window, and the command is one of WebKit's string constants.
struct EditingTarget {
  WebKitWebView* view;
  const char* command;
};

void runEditingCommand(GSimpleAction*, GVariant*, gpointer data) {
  auto* target = static_cast<EditingTarget*>(data);
  webkit_web_view_execute_editing_command(target->view, target->command);
}

// Runs when the signal connection's closure is destroyed, so each target is freed once, together
// with its action.
void deleteEditingTarget(gpointer data, GClosure*) { delete static_cast<EditingTarget*>(data); }

// Ends the main loop without asking the windows to close, so no delete-event handler gets a say,
// unlike with "Close Window".
void quit(GSimpleAction*, GVariant*, gpointer host) {
  g_application_quit(G_APPLICATION(static_cast<Host*>(host)->application()));
}

}  // namespace

// Call it in the primary instance once the application is registered, for example from its startup
// handler, because GTK accepts a menu bar only then. The host is passed to the actions as a raw
// pointer and must outlive them.
void installApplicationMenu(Host& host) {
  GtkApplication* app = host.application();
  const HostConfig& config = host.config();
  // The null fields make these plain actions, without parameter or state. GLib takes what it needs
  // from the entries during the call, so a local array is enough.
  const GActionEntry appActions[] = {
      {"about", showAbout, nullptr, nullptr, nullptr, {}},
      {"quit", quit, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app), appActions, G_N_ELEMENTS(appActions), &host);

  const Menu bar(g_menu_new());

  const Menu appMenu(g_menu_new());
  // g_menu_append copies the label, so the temporary string may end with this statement.
  appendItem(section(appMenu.get()), ("About " + config.productName).c_str(), "app.about");
  appendItem(section(appMenu.get()), ("Quit " + config.productName).c_str(), "app.quit");
  g_menu_append_submenu(bar.get(), config.productName.c_str(), G_MENU_MODEL(appMenu.get()));

  const Menu file(g_menu_new());
  appendItem(file.get(), "Close Window", "win.close-window");
  g_menu_append_submenu(bar.get(), "File", G_MENU_MODEL(file.get()));

  const Menu edit(g_menu_new());
  // Borrowed from the Edit menu, which stays alive to the end of this function.
  GMenu* history = section(edit.get());
  appendItem(history, "Undo", "win.undo");
  appendItem(history, "Redo", "win.redo");
  GMenu* clipboard = section(edit.get());
  appendItem(clipboard, "Cut", "win.cut");
  appendItem(clipboard, "Copy", "win.copy");
  appendItem(clipboard, "Paste", "win.paste");
  appendItem(clipboard, "Select All", "win.select-all");
  g_menu_append_submenu(bar.get(), "Edit", G_MENU_MODEL(edit.get()));

  const Menu view(g_menu_new());
  appendItem(view.get(), "Enter Full Screen", "win.fullscreen");
  g_menu_append_submenu(bar.get(), "View", G_MENU_MODEL(view.get()));

  const Menu window(g_menu_new());
  GMenu* standard = section(window.get());
  appendItem(standard, "Minimize", "win.minimize");
  appendItem(standard, "Zoom", "win.zoom");
  appendItem(section(window.get()), "Close Window", "win.close-window");
  g_menu_append_submenu(bar.get(), "Window", G_MENU_MODEL(window.get()));

  gtk_application_set_menubar(app, G_MENU_MODEL(bar.get()));

  // GTK reads each list up to its null entry and copies the strings.
  const char* quitKeys[] = {"<Control>q", nullptr};
  const char* closeKeys[] = {"<Control>w", nullptr};
  const char* fullscreenKeys[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", quitKeys);
  gtk_application_set_accels_for_action(app, "win.close-window", closeKeys);
  gtk_application_set_accels_for_action(app, "win.fullscreen", fullscreenKeys);
  // Editing shortcuts stay with the web view's own key bindings, which already do the same thing.
}

// The window has to be a GtkApplicationWindow: the cast to GActionMap and the "win." prefix both
// depend on it.
void installWindowActions(GtkWindow* window, WebKitWebView* view) {
  struct Editing {
    const char* action;
    const char* command;
  };
  // Action names stand here without the "win." prefix: "undo" is what the menu calls "win.undo".
  // The targets created below keep the command pointers, which stay valid because they point to
  // literals.
  static constexpr Editing editing[] = {
      {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
      {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
      {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
  };
  for (const Editing& e : editing) {
    const GlibPtr<GSimpleAction> action(g_simple_action_new(e.action, nullptr));
    // The view and the action both go with the window, so the raw pointer stays valid.
    g_signal_connect_data(action.get(), "activate", G_CALLBACK(runEditingCommand), new EditingTarget{view, e.command},
                          deleteEditingTarget, GConnectFlags(0));
    // The map takes its own reference, so the action outlives the local pointer, which drops its
    // own at the end of each turn.
    g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));
  }

  const GActionEntry windowActions[] = {
      {"fullscreen",
       [](GSimpleAction*, GVariant*, gpointer w) {
         GtkWindow* win = GTK_WINDOW(w);
         // Null until the window is realized. It then counts as not full screen, and GTK keeps the
         // request until the window is shown.
         GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(win));
         // The state is read from GDK and not from a flag kept here, so the toggle is also right
         // after the window manager has changed it.
         const bool fullscreen = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
         if (fullscreen)
           gtk_window_unfullscreen(win);
         else
           gtk_window_fullscreen(win);
       },
       nullptr,
       nullptr,
       nullptr,
       {}},
      {"minimize",
       [](GSimpleAction*, GVariant*, gpointer w) { gtk_window_iconify(GTK_WINDOW(w)); },
       nullptr,
       nullptr,
       nullptr,
       {}},
      {"zoom",
       [](GSimpleAction*, GVariant*, gpointer w) {
         GtkWindow* win = GTK_WINDOW(w);
         if (gtk_window_is_maximized(win))
           gtk_window_unmaximize(win);
         else
           gtk_window_maximize(win);
       },
       nullptr,
       nullptr,
       nullptr,
       {}},
      {"close-window",
       [](GSimpleAction*, GVariant*, gpointer w) { gtk_window_close(GTK_WINDOW(w)); },
       nullptr,
       nullptr,
       nullptr,
       {}},
  };
  // The window itself is the user data of these actions, and they go with it. Its "close-window"
  // action acts like the title bar's close button, so delete-event handlers still run.
  g_action_map_add_action_entries(G_ACTION_MAP(window), windowActions, G_N_ELEMENTS(windowActions), window);
}

}  // namespace rirozu::gtk
