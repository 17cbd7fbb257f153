// The lock behind each map of the redstone clock guard.
//
// The guard only ever takes its locks in exclusive mode, so a reader-writer
// lock would pay for a shared mode nobody uses: an uncontended
// std::shared_mutex (pthread_rwlock) costs several times a plain mutex, and
// every counted redstone event takes one or two of these locks. This is the
// classic three-state futex mutex: an uncontended lock is one compare-and-swap
// and an unlock one exchange, both inlined; only a contended lock spins briefly
// and then sleeps in the kernel, and only an unlock that saw a sleeper makes a
// system call.
//
// Meets BasicLockable, so std::lock_guard and std::unique_lock work with it.
// Not recursive; unlock only from the thread that locked.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvane {

class ExclusiveLock {
 public:
  constexpr ExclusiveLock() noexcept = default;
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  void lock() noexcept {
    std::uint32_t expected = kUnlocked;
    if (state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire,
                                       std::memory_order_relaxed)) [[likely]] {
      return;
    }
    lock_contended();
  }

  void unlock() noexcept {
    if (state_.exchange(kUnlocked, std::memory_order_release) == kLockedWithWaiters)
        [[unlikely]] {
      wake_one();
    }
  }

 private:
  static constexpr std::uint32_t kUnlocked = 0;
  static constexpr std::uint32_t kLocked = 1;              // held, nobody sleeping
  static constexpr std::uint32_t kLockedWithWaiters = 2;   // held, someone may sleep

  void lock_contended() noexcept;
  void wake_one() noexcept;

  // The futex word: the kernel compares and sleeps on exactly these 4 bytes.
  std::atomic<std::uint32_t> state_{kUnlocked};
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
};

}  // namespace quorvane
