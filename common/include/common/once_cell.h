// A process-wide singleton slot that is filled exactly once and never
// emptied. The object is leaked on purpose: a JVM exits while other threads
// still call into the library, so no destructor may ever run at exit or
// unload. OnceCell itself is trivially destructible and constant-initialised,
// so declaring one at namespace scope registers no static destructor.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

namespace common {

template <class T>
class OnceCell {
 public:
  constexpr OnceCell() noexcept = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  // Returns the object, building it with make() (which returns T*) on the
  // first call. Concurrent first callers wait for that one build; later calls
  // cost one acquire load.
  template <class Make>
  T& get(Make&& make) {
    T* object = slot_.load(std::memory_order_acquire);
    if (object != nullptr) [[likely]] return *object;
    std::call_once(once_, [&] { slot_.store(make(), std::memory_order_release); });
    return *slot_.load(std::memory_order_acquire);
  }

  // The object if it has been built, else nullptr.
  T* peek() const noexcept { return slot_.load(std::memory_order_acquire); }

 private:
  std::atomic<T*> slot_{nullptr};
  std::once_flag once_;
};

static_assert(std::is_trivially_destructible_v<OnceCell<int>>,
              "a singleton cell must not register a static destructor");

}  // namespace common
