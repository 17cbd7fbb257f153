#include "saturating_sum.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace vellicor {

namespace {

constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();

// Values per block. Small enough that the bounds of a block stay tight (a
// block of moderate values is far from reaching a bound), large enough that
// the per-block bookkeeping is negligible.
constexpr size_t kBlock = 256;

// After a block that had to go step by step, the next `skip` blocks go step
// by step without being measured first, `skip` doubling on each repeat up to
// this cap. Input that stays against a bound then costs almost exactly the
// plain stepwise loop instead of the loop plus a wasted measuring pass.
constexpr unsigned kMaxSkip = 64;

inline int64_t stepwise(const int32_t* values, size_t count, int64_t sum) noexcept {
  for (size_t i = 0; i < count; ++i) {
    sum += values[i];
    sum = sum > kHigh ? kHigh : sum;
    sum = sum < kLow ? kLow : sum;
  }
  return sum;
}

struct BlockReach {
  int64_t total;
  int64_t rise;  // no partial sum of the block is above this
  int64_t fall;  // no partial sum of the block is below this
};

// One pass: the 64-bit total plus the largest and smallest value in 32-bit
// lanes, which cost little beside the total. A partial sum of k values lies
// between k * min(smallest, 0) and k * max(largest, 0). No carried
// dependency, so the loop vectorises; the AVX2 clone is picked at load time
// on CPUs that have it.
__attribute__((target_clones("avx2", "default")))
BlockReach measure_block(const int32_t* values, size_t count) noexcept {
  int64_t total = 0;
  int32_t largest = 0;
  int32_t smallest = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t v = values[i];
    total += v;
    largest = v > largest ? v : largest;
    smallest = v < smallest ? v : smallest;
  }
  const auto n = static_cast<int64_t>(count);
  return {total, n * largest, n * smallest};
}

}  // namespace

int32_t sum_saturating_stepwise(std::span<const int32_t> values, int32_t start) noexcept {
  return static_cast<int32_t>(stepwise(values.data(), values.size(), start));
}

int32_t sum_saturating(std::span<const int32_t> values) noexcept {
  const int32_t* p = values.data();
  size_t left = values.size();
  int64_t sum = 0;
  unsigned skip = 0;
  unsigned next_skip = 1;
  while (left > 0) {
    const size_t count = std::min(left, kBlock);
    if (skip > 0) {
      --skip;
      sum = stepwise(p, count, sum);
    } else {
      // Every partial sum of the block lies in [fall, rise], so if the
      // running sum cannot cross a bound even then, no step of the block
      // saturates and the stepwise result is just sum + total.
      const BlockReach reach = measure_block(p, count);
      if (sum + reach.rise <= kHigh && sum + reach.fall >= kLow) {
        sum += reach.total;
        next_skip = 1;
      } else {
        sum = stepwise(p, count, sum);
        skip = next_skip;
        next_skip = std::min(next_skip * 2, kMaxSkip);
      }
    }
    p += count;
    left -= count;
  }
  return static_cast<int32_t>(sum);
}

}  // namespace vellicor
