// A process-wide singleton slot that is filled exactly once and never
// emptied. The object is leaked on purpose: a JVM exits while other threads
// still call into the library, so no destructor may ever run at exit or
// unload. OnceCell itself is trivially destructible and constant-initialised,
// so declaring one at namespace scope registers no static destructor.
#pragma once

#include <atomic>
#include <cstdlib>
#include <type_traits>

#include "common/mutex.h"

namespace common {

template <class T>
class OnceCell {
 public:
  constexpr OnceCell() noexcept = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  // Returns the object, building it with make() (which returns a new T*) on
  // the first call. Concurrent first callers wait for that one build; once
  // built, a call costs one acquire load and takes no lock.
  //
  // If make() throws, the exception reaches the caller, the cell stays empty
  // and the next call runs make() again; callers that were waiting meanwhile
  // take turns at building. make() returning nullptr is a broken invariant
  // and ends the process (a caller would otherwise get a null reference).
  template <class Make>
  T& get(Make&& make) {
    T* object = slot_.load(std::memory_order_acquire);
    if (object != nullptr) [[likely]]
      return *object;
    return build(make);
  }

  // The object if it has been built, else nullptr.
  T* peek() const noexcept { return slot_.load(std::memory_order_acquire); }

 private:
  template <class Make>
  T& build(Make& make) EXCLUDES(build_lock_) {
    MutexLock hold(build_lock_);
    // Another caller may have built it while this one waited for the lock.
    T* object = slot_.load(std::memory_order_relaxed);
    if (object == nullptr) {
      object = make();
      if (object == nullptr) std::abort();
      slot_.store(object, std::memory_order_release);
    }
    return *object;
  }

  // Written once, under build_lock_; read without it (acquire), which is why
  // it is an atomic rather than a GUARDED_BY field.
  std::atomic<T*> slot_{nullptr};
  // Held only while a build runs, so that it runs once.
  Mutex build_lock_;
};

static_assert(std::is_trivially_destructible_v<OnceCell<int>>,
              "a singleton cell must not register a static destructor");

}  // namespace common
