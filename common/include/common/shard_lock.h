// The reader-writer lock of a hash-map shard: held for well under a
// microsecond at a time, by few threads.
//
// Why not std::shared_mutex: its waiter goes to sleep in the kernel at the
// first collision, and waking it costs tens of microseconds, far more than
// the hold it waited for. A thread beside a busy writer then spends its time
// in futex calls. Here a waiter first spins (a short hold ends while it
// does), and only parks in the kernel after that; a release enters the
// kernel only when some thread is parked.
//
// One 32-bit word: the writer bit, a writer-waiting bit (new readers keep
// out while it is set, so a stream of readers cannot starve a writer), a
// parked bit (some thread sleeps on the word: the release that sees it
// wakes every sleeper, which then competes again) and the reader count.
// Not recursive: a thread that holds it shared must not take it shared
// again, since a writer waiting in between keeps the second hold out.
//
// Linux: parking is a private futex wait on the word. Elsewhere it is the
// C++ library's wait on the atomic word (an address wait of the system, or
// the library's own table of waiters), which the same loops tolerate: it
// too may return early, and a woken thread reads the word again.
#pragma once

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <climits>
#include <cstdint>

#include "common/thread_annotations.h"

namespace common {

// One pause of a spin-wait: tells the CPU (and a sibling hyper-thread) that
// this thread only waits.
inline void spin_pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

class CAPABILITY("shared_mutex") ShardLock {
 public:
  // Spins before a waiter parks: about 5 to 50 microseconds (a pause takes
  // 10 to 140 cycles, by CPU), longer than a hold of a put or a get, far
  // shorter than a scheduler time slice, so that a waiter whose holder was
  // preempted soon gives its CPU up.
  static constexpr int kSpins = 500;

  constexpr ShardLock() noexcept = default;
  ShardLock(const ShardLock&) = delete;
  ShardLock& operator=(const ShardLock&) = delete;

  void lock() ACQUIRE() {
    std::uint32_t free = 0;
    if (!state_.compare_exchange_weak(free, kWriter, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
      lock_slow();
    }
  }

  bool try_lock() TRY_ACQUIRE(true) {
    std::uint32_t s = state_.load(std::memory_order_relaxed);
    return (s & (kWriter | kReaders)) == 0 &&
           state_.compare_exchange_strong(s, (s & kParked) | kWriter, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }

  void unlock() RELEASE() {
    // No reader can hold it now; a writer-waiting bit is set again by its
    // writer while it still waits.
    if ((state_.exchange(0, std::memory_order_release) & kParked) != 0) wake_all();
  }

  void lock_shared() ACQUIRE_SHARED() {
    std::uint32_t s = state_.load(std::memory_order_relaxed);
    if ((s & (kWriter | kWriterWaiting)) != 0 ||
        !state_.compare_exchange_weak(s, s + 1, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
      lock_shared_slow();
    }
  }

  void unlock_shared() RELEASE_SHARED() {
    const std::uint32_t before = state_.fetch_sub(1, std::memory_order_release);
    // Only the last reader out wakes: a parked thread waits for a writer
    // (or for this lock to be free), and other readers still hold it.
    if ((before & kReaders) == 1 && (before & kParked) != 0) {
      state_.fetch_and(~kParked, std::memory_order_relaxed);
      wake_all();
    }
  }

 private:
  static constexpr std::uint32_t kWriter = 1u << 31;
  static constexpr std::uint32_t kWriterWaiting = 1u << 30;
  static constexpr std::uint32_t kParked = 1u << 29;
  static constexpr std::uint32_t kReaders = kParked - 1;

  void lock_slow() {
    for (int spins = 0;; ++spins) {
      std::uint32_t s = state_.load(std::memory_order_relaxed);
      if ((s & (kWriter | kReaders)) == 0) {
        // Keeps the parked bit: this writer's release must still wake.
        if (state_.compare_exchange_weak(s, (s & kParked) | kWriter, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
          return;
        }
        continue;
      }
      if (spins < kSpins) {
        if ((s & kWriterWaiting) == 0) state_.fetch_or(kWriterWaiting, std::memory_order_relaxed);
        spin_pause();
        continue;
      }
      park(s, kWriterWaiting);
    }
  }

  void lock_shared_slow() {
    for (int spins = 0;; ++spins) {
      std::uint32_t s = state_.load(std::memory_order_relaxed);
      if ((s & (kWriter | kWriterWaiting)) == 0) {
        if (state_.compare_exchange_weak(s, s + 1, std::memory_order_acquire,
                                         std::memory_order_relaxed))
          return;
        continue;
      }
      if (spins < kSpins) {
        spin_pause();
        continue;
      }
      park(s, 0);
    }
  }

  // Sleeps until a release wakes it, unless the word changed since it read
  // `seen`: the parked bit goes in with the same compare-exchange that
  // checks the word, so a release either comes later and sees the bit, or
  // came earlier and the wait returns at once.
  void park(std::uint32_t seen, std::uint32_t also) {
    const std::uint32_t parked = seen | kParked | also;
    if (parked != seen && !state_.compare_exchange_strong(seen, parked, std::memory_order_relaxed,
                                                          std::memory_order_relaxed)) {
      return;
    }
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_), FUTEX_WAIT_PRIVATE, parked,
            nullptr, nullptr, 0);
#else
    state_.wait(parked, std::memory_order_relaxed);
#endif
  }

  void wake_all() {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
#else
    state_.notify_all();
#endif
  }

  std::atomic<std::uint32_t> state_{0};
  static_assert(sizeof(std::atomic<std::uint32_t>) == 4 &&
                std::atomic<std::uint32_t>::is_always_lock_free);
};

}  // namespace common
