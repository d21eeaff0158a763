/*
 * Ends the process without normal cleanup, hence the flush by hand first.
 */
#include "core/startup_failure.h"

#include <cstdio>
#include <cstdlib>

namespace rirozu {

void failStartup(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(kStartupFailureStatus);
}

}  // namespace rirozu
