// An exclusive lock that is constant-initialised and has nothing to do when
// destroyed: the operating system's own (a pthread mutex, or a slim
// reader-writer lock on Windows), for C++ runtimes whose std::mutex has a
// destructor. libc++'s destroys its pthread mutex, so a singleton's lock at
// namespace scope would register a static destructor that runs at exit while
// other threads may still call in; libstdc++'s std::mutex has none.
#pragma once

#if defined(_WIN32)
#include "common/windows_api.h"
#else
#include <pthread.h>
#endif

#include <cstdlib>

namespace common {

class NativeMutex {
 public:
  constexpr NativeMutex() noexcept = default;
  NativeMutex(const NativeMutex&) = delete;
  NativeMutex& operator=(const NativeMutex&) = delete;

#if defined(_WIN32)
  void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
  bool try_lock() noexcept { return TryAcquireSRWLockExclusive(&lock_) != 0; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
#else
  // A default mutex fails only on misuse (relocking, unlocking another
  // thread's hold): a broken invariant, so the process ends.
  void lock() noexcept {
    if (pthread_mutex_lock(&mutex_) != 0) std::abort();
  }
  void unlock() noexcept {
    if (pthread_mutex_unlock(&mutex_) != 0) std::abort();
  }
  bool try_lock() noexcept { return pthread_mutex_trylock(&mutex_) == 0; }

 private:
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

}  // namespace common
