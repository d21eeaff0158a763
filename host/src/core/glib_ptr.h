#pragma once

#include <glib-object.h>

#include <memory>

namespace rirozu {

// The deleter of GlibPtr: hands the pointer to `Release`.
template <auto Release>
struct GlibRelease {
  void operator()(auto* pointer) const { Release(pointer); }
};

// The one owner of GLib, GTK and WebKit handles in this code: one reference to a GObject (g_object_unref), or,
// with its own release function, any other handle (g_free, g_bytes_unref, webkit_user_script_unref, …).
template <typename T, auto Release = &g_object_unref>
using GlibPtr = std::unique_ptr<T, GlibRelease<Release>>;

// A text allocated by GLib.
using GlibText = GlibPtr<char, &g_free>;

// An error reported by GLib.
using GlibError = GlibPtr<GError, &g_error_free>;

}  // namespace rirozu
