#include "common/once_cell.h"

#include <gtest/gtest.h>
#include <test_support/race.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace common {
namespace {

struct Built {
  int value;
};

using test_support::race;

// The cells here are local, so the tests release what they built (a process
// singleton never is).
void release(OnceCell<Built>& cell) { delete cell.peek(); }

TEST(OnceCell, ConcurrentFirstCallsBuildOnceAndShareTheObject) {
  constexpr int kThreads = 16;
  OnceCell<Built> cell;
  std::atomic<int> builds{0};
  std::vector<Built*> seen(kThreads, nullptr);
  race(kThreads, [&](int t) {
    seen[t] = &cell.get([&] {
      builds.fetch_add(1);
      // A slow builder keeps the others waiting inside get().
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return new Built{42};
    });
  });
  EXPECT_EQ(builds.load(), 1);
  ASSERT_NE(cell.peek(), nullptr);
  for (Built* object : seen) {
    EXPECT_EQ(object, cell.peek());
    EXPECT_EQ(object->value, 42);  // the builder's writes are visible to all
  }
  release(cell);
}

TEST(OnceCell, ABuilderThatThrowsLeavesTheCellEmptyForTheNextCall) {
  OnceCell<Built> cell;
  int builds = 0;
  auto make = [&]() -> Built* {
    if (++builds == 1) throw std::runtime_error("first build fails");
    return new Built{builds};
  };
  EXPECT_THROW(cell.get(make), std::runtime_error);
  EXPECT_EQ(cell.peek(), nullptr);
  Built& built = cell.get(make);
  EXPECT_EQ(built.value, 2);
  EXPECT_EQ(&cell.get(make), &built);  // built now: no third build
  EXPECT_EQ(builds, 2);
  release(cell);
}

TEST(OnceCell, AfterAFailedBuildUnderARaceOneLaterCallerBuilds) {
  constexpr int kThreads = 8;
  OnceCell<Built> cell;
  std::atomic<int> builds{0};
  std::atomic<int> failures{0};
  std::vector<Built*> seen(kThreads, nullptr);
  race(kThreads, [&](int t) {
    try {
      seen[t] = &cell.get([&]() -> Built* {
        const int n = builds.fetch_add(1) + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (n == 1) throw std::runtime_error("first build fails");
        return new Built{n};
      });
    } catch (const std::runtime_error&) {
      failures.fetch_add(1);
    }
  });
  // One caller saw the failure; exactly one other build succeeded and every
  // other caller got its object.
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(builds.load(), 2);
  ASSERT_NE(cell.peek(), nullptr);
  EXPECT_EQ(cell.peek()->value, 2);
  int with_object = 0;
  for (Built* object : seen) {
    if (object == nullptr) continue;
    ++with_object;
    EXPECT_EQ(object, cell.peek());
  }
  EXPECT_EQ(with_object, kThreads - 1);
  release(cell);
}

TEST(OnceCellDeathTest, ABuilderReturningNullEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  OnceCell<Built> cell;
  EXPECT_DEATH(cell.get([]() -> Built* { return nullptr; }), "");
}

}  // namespace
}  // namespace common
