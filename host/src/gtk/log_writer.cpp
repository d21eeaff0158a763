/*
 * Puts the program's own warnings and messages on standard error with a prefix. GLib calls
 * writeEntry for structured log entries once installLogWriter has set it; entries it does not
 * format itself go on to GLib's default writer.
 */
#include "gtk/log_writer.h"

#include <glib.h>

#include <cstdio>

namespace rirozu::gtk {

namespace {

GLogWriterOutput writeEntry(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  const char* domain = nullptr;
  const char* message = nullptr;
  for (gsize i = 0; i < count; ++i) {
    // Both are texts ended by NUL when GLib's own macros log them.
    if (fields[i].length != -1) continue;
    if (g_str_equal(fields[i].key, "GLIB_DOMAIN")) domain = static_cast<const char*>(fields[i].value);
    if (g_str_equal(fields[i].key, "MESSAGE")) message = static_cast<const char*>(fields[i].value);
  }
  const char* prefix = nullptr;
  if (level & G_LOG_LEVEL_WARNING) prefix = "warning: ";
  if (level & G_LOG_LEVEL_MESSAGE) prefix = "Rirozu Control: ";
  // An entry with no GLIB_DOMAIN also goes to the default writer: g_strcmp0 accepts null and finds
  // it unequal.
  if (!prefix || !message || g_strcmp0(domain, G_LOG_DOMAIN) != 0)
    return g_log_writer_default(level, fields, count, data);
  std::fprintf(stderr, "%s%s\n", prefix, message);
  std::fflush(stderr);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void installLogWriter() { g_log_set_writer_func(writeEntry, nullptr, nullptr); }

}  // namespace rirozu::gtk
