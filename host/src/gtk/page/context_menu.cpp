/*
 * Cuts WebKit's proposed context menu down to stock editing actions before it is shown.
 * limitContextMenuToEditing connects onContextMenu, which changes the menu in place and keeps an
 * item only if isEditing finds its action in kEditingActions.
 */
#include "gtk/page/context_menu.h"

#include <algorithm>
#include <array>

namespace rirozu::gtk {

namespace {

constexpr std::array kEditingActions{
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
};

bool isEditing(WebKitContextMenuItem* item) {
  return std::ranges::find(kEditingActions, webkit_context_menu_item_get_stock_action(item)) != kEditingActions.end();
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // Separators stay only between two groups of kept items.
  bool separatorPending = false;
  // Removing an item moves the next one into position i, so i advances only past what stays, and
  // the count is read afresh on each pass.
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const bool separator = webkit_context_menu_item_is_separator(item);
    if (separator || !isEditing(item)) {
      // At i == 0 nothing has been kept yet, so no separator can lead the menu: Back, separator,
      // Cut, separator, Inspect ends as Cut alone.
      if (separator && i > 0) separatorPending = true;
      webkit_context_menu_remove(menu, item);
      continue;
    }
    if (separatorPending) {
      webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), static_cast<gint>(i++));
      separatorPending = false;
    }
    ++i;
  }
  // Returning true shows nothing.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void limitContextMenuToEditing(WebKitWebView* view) {
  // Stateless: the menu is judged from the signal's own arguments.
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
}

}  // namespace rirozu::gtk
