#include "core/startup_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>

namespace rirozu {
namespace {

TEST(StartupThread, RunsWorkOnAThreadWithTheRequestedStack) {
  size_t stack = 0;
  pthread_t worker{};
  const int error = runOnStartupThread([&] {
    worker = pthread_self();
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // Deep enough that a default-sized secondary stack would not be enough for much more.
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = big[0];
  });
  EXPECT_EQ(error, 0);
  EXPECT_GE(stack, kStartupStackBytes);
  EXPECT_FALSE(pthread_equal(worker, pthread_self()));
}

TEST(StartupThread, ReportsTheCreationErrorWithoutRunning) {
  bool ran = false;
  EXPECT_EQ(runOnStartupThread([&] { ran = true; }, kStartupStackBytes, EAGAIN), EAGAIN);
  EXPECT_FALSE(ran);
  // An impossible stack size is refused by the system itself.
  EXPECT_NE(runOnStartupThread([&] { ran = true; }, 1), 0);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace rirozu
