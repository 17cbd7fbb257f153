#include "saturating_sum.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif
#if defined(__x86_64__)
#include "common/cpu_avx2.h"
#endif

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

// One pass: the 64-bit total, and the bitwise OR of v ^ (v >> 31) over the
// block, which is |v| for v >= 0 and |v| - 1 for v < 0. The OR is at least
// each of its operands, so every |v| is at most OR + 1 and a partial sum of k
// values lies within k * (OR + 1) of zero. Shift, xor and or are all
// baseline SSE2 (and NEON) operations, and there is no carried dependency, so
// the loop vectorises on any x86-64 or aarch64.
[[gnu::always_inline]] inline BlockReach measure_block(const int32_t* values,
                                                       size_t count) noexcept {
  int64_t total = 0;
  uint32_t magnitude = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t v = values[i];
    total += v;
    magnitude |= static_cast<uint32_t>(v ^ (v >> 31));
  }
  const int64_t reach = static_cast<int64_t>(count) * (static_cast<int64_t>(magnitude) + 1);
  return {total, reach, -reach};
}

BlockReach measure_block_baseline(const int32_t* values, size_t count) noexcept {
  return measure_block(values, count);
}

#if defined(__x86_64__)
// The same pass compiled for AVX2, used only after a run-time CPU check.
// Chosen by hand rather than through an ifunc: an ifunc resolver runs during
// relocation, before a sanitizer runtime is ready, and this way tests can
// run both versions on any machine.
__attribute__((target("avx2"))) BlockReach measure_block_wide(const int32_t* values,
                                                              size_t count) noexcept {
  return measure_block(values, count);
}

bool cpu_has_wide_path() noexcept { return common::cpu_supports_avx2(); }
#elif defined(__aarch64__)
// The same pass written with NEON, which every aarch64 core has: four values
// a step, the totals widened into two 64-bit lanes by a pairwise
// add-accumulate, so that no lane can overflow within a block.
BlockReach measure_block_wide(const int32_t* values, size_t count) noexcept {
  int64x2_t totals = vdupq_n_s64(0);
  uint32x4_t magnitudes = vdupq_n_u32(0);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const int32x4_t v = vld1q_s32(values + i);
    totals = vpadalq_s32(totals, v);
    magnitudes = vorrq_u32(magnitudes, vreinterpretq_u32_s32(veorq_s32(v, vshrq_n_s32(v, 31))));
  }
  int64_t total = vaddvq_s64(totals);
  uint32_t magnitude = vgetq_lane_u32(magnitudes, 0) | vgetq_lane_u32(magnitudes, 1) |
                       vgetq_lane_u32(magnitudes, 2) | vgetq_lane_u32(magnitudes, 3);
  for (; i < count; ++i) {
    const int32_t v = values[i];
    total += v;
    magnitude |= static_cast<uint32_t>(v ^ (v >> 31));
  }
  const int64_t reach = static_cast<int64_t>(count) * (static_cast<int64_t>(magnitude) + 1);
  return {total, reach, -reach};
}

bool cpu_has_wide_path() noexcept { return true; }
#else
BlockReach measure_block_wide(const int32_t* values, size_t count) noexcept {
  return measure_block(values, count);
}

bool cpu_has_wide_path() noexcept { return false; }
#endif

using MeasureFn = BlockReach (*)(const int32_t*, size_t) noexcept;

int32_t sum_saturating_by_blocks(std::span<const int32_t> values, int32_t start,
                                 MeasureFn measure) noexcept {
  const int32_t* p = values.data();
  size_t left = values.size();
  int64_t sum = start;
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
      const BlockReach reach = measure(p, count);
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

}  // namespace

int32_t sum_saturating_stepwise(std::span<const int32_t> values, int32_t start) noexcept {
  return static_cast<int32_t>(stepwise(values.data(), values.size(), start));
}

int32_t sum_saturating(std::span<const int32_t> values, bool allow_wide) noexcept {
  return sum_saturating_by_blocks(
      values, 0, allow_wide && cpu_has_wide_path() ? measure_block_wide : measure_block_baseline);
}

int32_t sum_saturating(std::span<const int32_t> values) noexcept {
  return sum_saturating(values, true);
}

int32_t sum_saturating_from(int32_t start, std::span<const int32_t> values) noexcept {
  const MeasureFn measure = cpu_has_wide_path() ? measure_block_wide : measure_block_baseline;
  return sum_saturating_by_blocks(values, start, measure);
}

}  // namespace vellicor
