// The shard lock: exclusion between writers and readers, waiters that park
// past their spin and are woken, a writer that gets in through a stream of
// overlapping readers, and try_lock.
#include "common/shard_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/mutex.h"

namespace common {
namespace {

using ReadHold = SharedHold<ShardLock>;
using WriteHold = ExclusiveHold<ShardLock>;

// Two plain fields that writers change together: a reader that ever sees
// them differ, or a sum short of the writes, caught a broken exclusion
// (and ThreadSanitizer, in its build, the data race itself).
struct GuardedPair {
  ShardLock lock;
  long a GUARDED_BY(lock) = 0;
  long b GUARDED_BY(lock) = 0;
};

TEST(ShardLock, WritersExcludeEveryoneAndReadersSeeWholeWrites) {
  GuardedPair pair;
  constexpr int kWrites = 20000;
  std::atomic<int> writers_left{3};
  std::atomic<long> torn_reads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 3; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < kWrites; ++i) {
        WriteHold hold(pair.lock);
        ++pair.a;
        ++pair.b;
      }
      writers_left.fetch_sub(1);
    });
  }
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      while (writers_left.load() != 0) {
        ReadHold hold(pair.lock);
        if (pair.a != pair.b) torn_reads.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  WriteHold hold(pair.lock);
  EXPECT_EQ(torn_reads.load(), 0);
  EXPECT_EQ(pair.a, 3 * kWrites);
  EXPECT_EQ(pair.b, 3 * kWrites);
}

// The hold a test keeps while its waiters start, shared or not as the case
// says: unchecked, since the analysis cannot follow a hold chosen at run time.
void take(ShardLock& lock, bool shared) NO_THREAD_SAFETY_ANALYSIS {
  if (shared) {
    lock.lock_shared();
  } else {
    lock.lock();
  }
}
void drop(ShardLock& lock, bool shared) NO_THREAD_SAFETY_ANALYSIS {
  if (shared) {
    lock.unlock_shared();
  } else {
    lock.unlock();
  }
}

// Whether try_lock got the lock (which it then releases).
bool try_lock_and_release(ShardLock& lock) {
  if (!lock.try_lock()) return false;
  lock.unlock();
  return true;
}

// A hold far longer than the spin: the waiters (readers and a writer) park
// in the kernel, and the release must wake every one of them; none gets in
// before it.
TEST(ShardLock, ParkedWaitersAreWokenByTheRelease) {
  for (const bool held_shared : {false, true}) {
    SCOPED_TRACE(held_shared ? "held shared" : "held exclusively");
    ShardLock lock;
    std::atomic<bool> released{false};
    std::atomic<int> early{0};
    std::atomic<int> done{0};
    take(lock, held_shared);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
      waiters.emplace_back([&, i] {
        if (i == 0 || !held_shared) {
          // A writer (or, under a writer, readers too) must wait.
          if (i == 0) {
            WriteHold hold(lock);
            if (!released.load()) early.fetch_add(1);
          } else {
            ReadHold hold(lock);
            if (!released.load()) early.fetch_add(1);
          }
        } else {
          // Under a reader, a reader may get in at once unless the waiting
          // writer keeps it out; both are fine, it only must not hang.
          ReadHold hold(lock);
        }
        done.fetch_add(1);
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released.store(true);
    drop(lock, held_shared);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(done.load(), 3);
  }
}

// Two readers whose holds overlap, so that the lock is never free of
// readers: a writer still gets in, because new readers keep out while it
// waits.
TEST(ShardLock, WriterGetsInThroughOverlappingReaders) {
  ShardLock lock;
  std::atomic<bool> writer_done{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!writer_done.load() && std::chrono::steady_clock::now() < give_up) {
        ReadHold hold(lock);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  // Both readers hold before the writer starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto start = std::chrono::steady_clock::now();
  for (int writes = 0; writes < 50; ++writes) {
    WriteHold hold(lock);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  writer_done.store(true);
  for (auto& t : readers) t.join();
  // Starved, it would wait until the readers give up (30 s).
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(ShardLock, TryLockFailsWhileHeld) {
  ShardLock lock;
  {
    ReadHold hold(lock);
    EXPECT_FALSE(try_lock_and_release(lock));
  }
  {
    WriteHold hold(lock);
    EXPECT_FALSE(try_lock_and_release(lock));
  }
  EXPECT_TRUE(try_lock_and_release(lock));
}

}  // namespace
}  // namespace common
