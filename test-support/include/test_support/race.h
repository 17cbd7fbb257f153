// Starts threads that begin their work at the same moment, so that first
// uses and other races really overlap.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace test_support {

// Starts `count` threads that each run body(index) at the same moment, and
// joins them.
template <class Body>
void race(int count, Body body) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      body(t);
    });
  }
  while (ready.load() != count) std::this_thread::yield();
  go.store(true);
  for (auto& th : threads) th.join();
}

}  // namespace test_support
