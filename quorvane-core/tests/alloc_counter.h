// Counts heap allocations made by the current thread while a counter lives.
#pragma once

#include <cstddef>

namespace quorvane::testing {

std::size_t thread_allocations() noexcept;

class AllocationCounter {
 public:
  AllocationCounter() noexcept : start_(thread_allocations()) {}
  std::size_t allocations() const noexcept { return thread_allocations() - start_; }

 private:
  std::size_t start_;
};

}  // namespace quorvane::testing
