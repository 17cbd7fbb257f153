#include "quorvane/exclusive_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

// More threads than cores and a critical section that sleeps now and then, so
// the contended path (spin, then futex sleep and wake) runs many times. A
// lost update or a thread left asleep shows as a wrong total or a hang; under
// ThreadSanitizer a missing happens-before shows as a race on `counter`.
TEST(ExclusiveLock, MutualExclusionUnderContention) {
  ExclusiveLock lock;
  long counter = 0;
  constexpr int kThreads = 6;
  constexpr int kIterations = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIterations; ++i) {
        std::lock_guard guard(lock);
        const long seen = counter;
        if (i % 2000 == 0) std::this_thread::yield();
        counter = seen + 1;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, long{kThreads} * kIterations);
}

}  // namespace
}  // namespace quorvane
