#pragma once

#include <webkit2/webkit2.h>

namespace rirozu::gtk {

// The view's context menu offers editing only: cut, copy, paste, delete, select all, and spelling suggestions
// in text fields; nothing that navigates, downloads, opens a window or inspects. Where nothing is left, no menu.
void limitContextMenuToEditing(WebKitWebView* view);

}  // namespace rirozu::gtk
