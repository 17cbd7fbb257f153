#include "quorvane/exclusive_lock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvane {
namespace {

void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept {
  // Returns at once if the word no longer holds `expected` (EAGAIN) and may
  // wake spuriously (EINTR); the caller re-checks the word either way.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
          nullptr, nullptr, 0);
}

void futex_wake_one(std::atomic<std::uint32_t>& word) noexcept {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr,
          nullptr, 0);
}

// Tells the core this is a spin-wait: on x86-64 `pause` stops the loop from
// flooding the pipeline with speculative loads, on aarch64 `yield` hints the
// same to the core (and to the other thread of an SMT core).
inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

}  // namespace

void ExclusiveLock::lock_contended() noexcept {
  // The critical sections are a hash-table probe or two, so the holder is
  // usually gone within a few hundred cycles: spin that long before sleeping.
  // The spin only reads, so it does not steal the cache line from the holder.
  for (int spin = 0; spin < 100; ++spin) {
    cpu_relax();
    std::uint32_t current = state_.load(std::memory_order_relaxed);
    if (current == kUnlocked &&
        state_.compare_exchange_weak(current, kLocked, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return;
    }
    if (current == kLockedWithWaiters) break;  // others already sleep: join them
  }
  // From here on the lock is taken in the "with waiters" state: we cannot
  // know whether other sleepers remain, so our unlock must wake one to be safe.
  while (state_.exchange(kLockedWithWaiters, std::memory_order_acquire) != kUnlocked) {
    futex_wait(state_, kLockedWithWaiters);
  }
}

void ExclusiveLock::wake_one() noexcept { futex_wake_one(state_); }

}  // namespace quorvane
