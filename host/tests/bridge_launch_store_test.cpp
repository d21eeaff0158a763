/*
 * Checks the store that holds the URLs of the latest launch, and the delivery that fills it. The
 * store tests cover the difference between no delivery and an empty one, replacement of the whole
 * list, independence of the copies, and reads from other threads. The last test fixes the order
 * inside deliverLaunchUrls: listeners first, store second.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/launch_delivery.h"
#include "core/launch_url_store.h"

namespace rirozu {
namespace {

TEST(LaunchUrlStore, IsNoneBeforeTheFirstDeliveryAndReadingChangesNothing) {
  LaunchUrlStore store;
  EXPECT_FALSE(store.snapshot().has_value());
  // Asked twice, because a read that created an empty list would show up on the second call.
  EXPECT_FALSE(store.snapshot().has_value());
}

TEST(LaunchUrlStore, EachDeliveryReplacesTheWholeList) {
  LaunchUrlStore store;
  store.replace({"rirozu://a", "rirozu://b"});
  store.replace({"rirozu://c"});
  EXPECT_EQ(store.snapshot(), (UrlList{"rirozu://c"}));
  store.replace({});
  ASSERT_TRUE(store.snapshot().has_value());  // an empty delivery is a list, not none
  EXPECT_TRUE(store.snapshot()->empty());
}

TEST(LaunchUrlStore, HandsOutCopies) {
  LaunchUrlStore store;
  UrlList delivered{"rirozu://auth/callback?code=a&state=b"};
  store.replace(delivered);
  // Both directions are tried: neither the deliverer's list nor a reader's snapshot may share its
  // contents with the store.
  delivered.push_back("changed after delivery");
  auto first = store.snapshot();
  first->front() = "changed by a reader";
  EXPECT_EQ(store.snapshot(), (UrlList{"rirozu://auth/callback?code=a&state=b"}));
}

TEST(LaunchUrlStore, ReadersOnOtherThreadsOnlyEverSeeWholeLists) {
  LaunchUrlStore store;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        auto urls = store.snapshot();
        if (!urls) continue;
        // Every list is written as N copies of "N"; a mix would show a torn read.
        for (const auto& url : *urls) {
          // Counted in an atomic and judged after the join, so the readers report nothing
          // themselves.
          if (url != std::to_string(urls->size())) ++torn;
        }
      }
    });
  }
  // Lengths run from 1 to 17: n = 16 writes 17 copies of "17", and n = 17 writes a single "1".
  // Neighbouring lists thus differ in both length and text.
  for (int n = 1; n <= 2000; ++n) store.replace(UrlList(static_cast<std::size_t>(n % 17 + 1), std::to_string(n % 17 + 1)));
  // Must come before the joins, as the readers loop until they see it.
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(LaunchDelivery, EmitsToTheListenersBeforeReplacingTheStore) {
  LaunchUrlStore store;
  // An earlier list lets the callback's snapshot tell the old content from the new.
  store.replace({"rirozu://started"});
  std::vector<std::optional<UrlList>> storeSeenDuringEmit;
  std::vector<UrlList> emitted;
  deliverLaunchUrls(
      {"rirozu://auth/callback?code=x"},
      [&](const UrlList& urls) {
        emitted.push_back(urls);
        storeSeenDuringEmit.push_back(store.snapshot());
      },
      store);
  // An assertion that stops the test, since the lines below index the first element.
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0], (UrlList{"rirozu://auth/callback?code=x"}));
  EXPECT_EQ(storeSeenDuringEmit[0], (UrlList{"rirozu://started"}));
  EXPECT_EQ(store.snapshot(), (UrlList{"rirozu://auth/callback?code=x"}));
}

}  // namespace
}  // namespace rirozu
