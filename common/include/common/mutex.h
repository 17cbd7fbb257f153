// The standard locks, annotated for clang's thread-safety analysis
// (common/thread_annotations.h), and their scoped holders. Fields a lock
// guards are declared GUARDED_BY(that lock), and clang then checks every
// access at build time; with g++ these are the plain standard types.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <type_traits>

#include "common/native_mutex.h"
#include "common/thread_annotations.h"

namespace common {

// The lock under Mutex: std::mutex where it is trivially destructible
// (libstdc++), else the system's own (common/native_mutex.h).
using ExclusiveLockType =
    std::conditional_t<std::is_trivially_destructible_v<std::mutex>, std::mutex, NativeMutex>;

// An exclusive lock (std::mutex, or the system's where std::mutex has a
// destructor).
class CAPABILITY("mutex") Mutex {
 public:
  constexpr Mutex() noexcept = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  ExclusiveLockType mutex_;
};

// A reader-writer lock (std::shared_mutex).
class CAPABILITY("shared_mutex") SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  void lock_shared() ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void unlock_shared() RELEASE_SHARED() { mutex_.unlock_shared(); }

 private:
  std::shared_mutex mutex_;
};

// Holds a Mutex, or a SharedMutex exclusively, for its scope.
template <class Lock>
class SCOPED_CAPABILITY ExclusiveHold {
 public:
  explicit ExclusiveHold(Lock& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
  ~ExclusiveHold() RELEASE() { lock_.unlock(); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

 private:
  Lock& lock_;
};
using MutexLock = ExclusiveHold<Mutex>;
using WriterLock = ExclusiveHold<SharedMutex>;

// Holds a SharedMutex (or another reader-writer lock) shared for its scope.
template <class Lock>
class SCOPED_CAPABILITY SharedHold {
 public:
  explicit SharedHold(Lock& lock) ACQUIRE_SHARED(lock) : lock_(lock) { lock_.lock_shared(); }
  ~SharedHold() RELEASE() { lock_.unlock_shared(); }
  SharedHold(const SharedHold&) = delete;
  SharedHold& operator=(const SharedHold&) = delete;

 private:
  Lock& lock_;
};
using ReaderLock = SharedHold<SharedMutex>;

// A Mutex at namespace scope registers no static destructor (singletons and
// their locks must outlive every call, also during exit).
static_assert(std::is_trivially_destructible_v<Mutex>);

}  // namespace common
