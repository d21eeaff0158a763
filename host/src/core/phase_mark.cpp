/*
 * Prints timing marks in test builds and compiles to an empty function otherwise.
 */
#include "core/phase_mark.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace rirozu {

#ifdef RIROZU_TEST_HOOKS

void markPhase(const char* name) {
  if (!std::getenv("RIROZU_TEST_LOAD_MARK")) return;
  std::printf("phase %s %" G_GINT64_FORMAT "\n", name, g_get_real_time());
  // Standard output to a pipe is block-buffered, so without this the mark would arrive late.
  std::fflush(stdout);
}

#else

void markPhase(const char*) {}

#endif

}  // namespace rirozu
