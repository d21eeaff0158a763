#pragma once

#include <cstddef>
#include <functional>

namespace rirozu {

inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;

// Runs `work` on a new thread with a stack of `stackBytes` and waits for it. Returns 0, or the
// pthread error number when the thread cannot be created. `injectedError` (non-zero) stands in for
// pthread_create's result, so tests can take the failure path for real.
int runOnStartupThread(const std::function<void()>& work, std::size_t stackBytes = kStartupStackBytes,
                       int injectedError = 0);

}  // namespace rirozu
