// Saturating sum of 1,000,000 values: the library's sum beside a plain 64-bit
// sum (the cost of reading the data) and the naive step-by-step loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "numeric/saturating_sum.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr size_t kCount = 1'000'000;

enum Input { kModerate, kPinnedHigh, kHuggingHigh, kAlternatingExtremes, kHuggingLow };

std::vector<int32_t> make_values(Input input) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int32_t> moderate(-1000, 1000);
  std::vector<int32_t> v(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    switch (input) {
      case kModerate: v[i] = moderate(rng); break;
      // At the top from the first value on, every addition saturates.
      case kPinnedHigh: v[i] = i == 0 ? kMax : moderate(rng) + 1000; break;
      // Near the top with a drift upwards: saturates now and then, and
      // no block can be shown to stay clear of the bound.
      case kHuggingHigh: v[i] = i == 0 ? kMax : moderate(rng) + 50; break;
      case kAlternatingExtremes: v[i] = i % 2 == 0 ? kMax : kMin; break;
      case kHuggingLow: v[i] = i == 0 ? kMin : moderate(rng) - 50; break;
    }
  }
  return v;
}

// What every sum must at least do: read the values once.
int64_t plain_sum(std::span<const int32_t> values) {
  int64_t sum = 0;
  for (const int32_t v : values) sum += v;
  return sum;
}

// The definition written as the obvious loop.
int32_t naive_saturating_sum(std::span<const int32_t> values) {
  int64_t sum = 0;
  for (const int32_t v : values) {
    sum += v;
    if (sum > kMax) sum = kMax;
    if (sum < kMin) sum = kMin;
  }
  return static_cast<int32_t>(sum);
}

template <class Sum>
void run(benchmark::State& state, Sum sum) {
  const std::vector<int32_t> values = make_values(static_cast<Input>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(values.data());
    benchmark::DoNotOptimize(sum(std::span<const int32_t>(values)));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_PlainSum64(benchmark::State& s) { run(s, plain_sum); }
void BM_NaiveStepwise(benchmark::State& s) { run(s, naive_saturating_sum); }
void BM_SumSaturating(benchmark::State& s) {
  run(s, [](std::span<const int32_t> v) { return vellicor::sum_saturating(v); });
}

// The same with the portable loop instead of the wide path (AVX2 on x86-64,
// NEON on aarch64), as on an x86-64 CPU without AVX2.
void BM_SumSaturatingBaselineIsa(benchmark::State& s) {
  run(s, [](std::span<const int32_t> v) { return vellicor::sum_saturating(v, false); });
}

void inputs(benchmark::internal::Benchmark* b) {
  b->ArgName("input");
  for (const Input i : {kModerate, kPinnedHigh, kHuggingHigh, kAlternatingExtremes, kHuggingLow}) {
    b->Arg(i);
  }
}

BENCHMARK(BM_PlainSum64)->Apply(inputs);
BENCHMARK(BM_NaiveStepwise)->Apply(inputs);
BENCHMARK(BM_SumSaturating)->Apply(inputs);
BENCHMARK(BM_SumSaturatingBaselineIsa)->Apply(inputs);

}  // namespace

BENCHMARK_MAIN();
