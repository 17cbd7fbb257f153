// Saturating sums of signed 32-bit integers: start at 0, add the values
// first to last, and clamp the running sum to [INT32_MIN, INT32_MAX] after
// every addition. Because later values are added to the clamped running sum,
// the result can differ from the exact total clamped once:
// {INT32_MAX, 1, -1} gives INT32_MAX - 1.
#pragma once

#include <cstdint>
#include <span>

namespace vellicor {

// The definition itself, one addition at a time, starting from `start`.
int32_t sum_saturating_stepwise(std::span<const int32_t> values, int32_t start = 0) noexcept;

// Same result as sum_saturating_stepwise(values) for every input, faster:
// blocks whose partial sums cannot reach a bound from the current running
// sum are added in one wide pass; only the others go step by step.
// Measures blocks with the wide path: AVX2 on x86-64 when the CPU has it
// (checked at run time), NEON on aarch64 (every aarch64 core has it).
int32_t sum_saturating(std::span<const int32_t> values) noexcept;

// The same, with the wide path only if allowed and available, else the
// portable loop: lets tests and benchmarks cover both on one machine.
int32_t sum_saturating(std::span<const int32_t> values, bool allow_wide) noexcept;

// sum_saturating continued from the running sum `start`: summing an input
// piece by piece, each piece from the result of the one before, gives the
// result of summing it whole.
int32_t sum_saturating_from(int32_t start, std::span<const int32_t> values) noexcept;

}  // namespace vellicor
