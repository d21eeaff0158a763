/*
 * Runs a callable on a POSIX thread with a chosen stack size and joins it before returning.
 */
#include "core/startup_thread.h"

#include <pthread.h>

namespace rirozu {

namespace {

void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

// The thread gets only a pointer to work, which stays valid because the caller is held in the join
// until the thread ends.
int runOnStartupThread(const std::function<void()>& work, std::size_t stackBytes, int injectedError) {
  pthread_attr_t attr;
  if (int error = pthread_attr_init(&attr)) return error;
  int error = pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  if (!error)
    error = injectedError ? injectedError
                          : pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  // No thread exists in this case, so there is nothing to join.
  if (error) return error;
  return pthread_join(thread, nullptr);
}

}  // namespace rirozu
