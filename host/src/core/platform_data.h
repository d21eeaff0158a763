#pragma once

#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/glib_ptr.h"

namespace rirozu {

// The platform data of a request on the session bus (the a{sv} that GApplication's Activate and Open, its
// CommandLine and the actions' Activate carry) names the startup notification the toolkit completes: an X11
// startup id, which GDK writes into a property of the root window, or a Wayland activation token. A real one is a
// few dozen bytes of printable text.
inline constexpr std::size_t kMaxStartupTextBytes = 1024;
inline constexpr std::string_view kStartupTextKeys[] = {"desktop-startup-id", "activation-token"};

// Whether `text` may serve as a startup id or activation token: valid UTF-8 of at most kMaxStartupTextBytes, with
// no control character.
bool isAcceptableStartupText(std::string_view text);

// The platform data with every startup id or activation token that is no acceptable text (or no text at all)
// taken out; every other entry stays as it was.
struct CheckedPlatformData {
  // Null when nothing was taken out: the given data stands.
  GlibPtr<GVariant, &g_variant_unref> replacement;
  // "<key> (<n> bytes)" or "<key> (not text)", for the log; never the value itself.
  std::vector<std::string> dropped;
};

// `data` must be of type a{sv}; anything else is left alone (GLib refuses such a request itself).
CheckedPlatformData checkPlatformData(GVariant* data);

}  // namespace rirozu
