#include "numeric/saturating_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// An independent statement of the definition, for comparison.
int32_t reference_sum(const std::vector<int32_t>& values) {
  int32_t sum = 0;
  for (const int32_t v : values) {
    int32_t next;
    if (__builtin_add_overflow(sum, v, &next)) next = v > 0 ? kMax : kMin;
    sum = next;
  }
  return sum;
}

TEST(SaturatingSum, ClampsAtEveryStep) {
  struct Case {
    std::vector<int32_t> values;
    int32_t expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{1, 2, 3}, 6},
      {{kMax, 1}, kMax},
      {{kMax, 1, -1}, kMax - 1},
      {{kMin, -1, 5}, kMin + 5},
      {{kMin, -1}, kMin},
      {{kMax, kMax, kMin}, -1},
      {{kMin, kMin, kMax, kMax}, kMax - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, vellicor::sum_saturating(c.values));
    EXPECT_EQ(c.expected, vellicor::sum_saturating_stepwise(c.values));
  }
}

TEST(SaturatingSum, StepwiseStartsFromTheGivenSum) {
  const std::vector<int32_t> values{1, -3};
  EXPECT_EQ(kMax - 3, vellicor::sum_saturating_stepwise(values, kMax));
  EXPECT_EQ(kMin, vellicor::sum_saturating_stepwise(values, kMin));
}

// Generators of inputs that stress the block shortcut: moderate random
// values, full-range values, runs pushing into a bound, alternating
// extremes, and a drift that crosses from one bound to the other.
std::vector<int32_t> make_input(int kind, size_t n, std::mt19937_64& rng) {
  std::vector<int32_t> v(n);
  std::uniform_int_distribution<int32_t> full(kMin, kMax);
  std::uniform_int_distribution<int32_t> small(-1000, 1000);
  std::uniform_int_distribution<int32_t> big(1 << 28, kMax);
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: v[i] = small(rng); break;
      case 1: v[i] = full(rng); break;
      case 2: v[i] = (i % 4096 < 2048) ? big(rng) : -small(rng) - 1000; break;  // up, then hug
      case 3: v[i] = (i % 2 == 0) ? kMax : kMin; break;
      case 4: v[i] = (i % 3 == 0) ? kMin : small(rng); break;
      case 5: v[i] = static_cast<int32_t>(small(rng)) + ((i / 1000) % 2 == 0 ? 9000 : -9000); break;
      case 6: v[i] = (i < 8) ? kMax : (small(rng) > 0 ? 1 : -1); break;  // random walk at the top
      default: v[i] = (rng() % 7 == 0) ? (rng() % 2 ? kMax : kMin) : small(rng); break;
    }
  }
  return v;
}

TEST(SaturatingSum, FastPathMatchesDefinitionOnRandomAndAdversarialInput) {
  std::mt19937_64 rng(20240611);
  for (int kind = 0; kind <= 7; ++kind) {
    for (const size_t n : {1u, 7u, 255u, 256u, 257u, 1000u, 5000u, 100000u}) {
      for (int rep = 0; rep < 4; ++rep) {
        const std::vector<int32_t> values = make_input(kind, n, rng);
        const int32_t expected = reference_sum(values);
        ASSERT_EQ(expected, vellicor::sum_saturating(values))
            << "kind " << kind << ", " << n << " values, repetition " << rep;
        ASSERT_EQ(expected, vellicor::sum_saturating(values, false))
            << "baseline code, kind " << kind << ", " << n << " values, repetition " << rep;
      }
    }
  }
}

TEST(SaturatingSum, EveryPrefixOfAMixedInputAgrees) {
  // Prefix lengths cover every block boundary position and the switch
  // between measured and skipped blocks.
  std::mt19937_64 rng(7);
  std::vector<int32_t> values = make_input(7, 3000, rng);
  std::vector<int32_t> head;
  for (const int32_t v : values) {
    head.push_back(v);
    const int32_t expected = reference_sum(head);
    ASSERT_EQ(expected, vellicor::sum_saturating(head)) << head.size() << " values";
    ASSERT_EQ(expected, vellicor::sum_saturating(head, false))
        << head.size() << " values, baseline";
  }
}

// Summed in pieces cut at random places, each piece from the sum of those
// before it, every kind of input gives the sum of the whole.
TEST(SaturatingSum, SummingOnFromARunningSumEqualsSummingWhole) {
  std::mt19937_64 rng(11);
  for (int kind = 0; kind <= 7; ++kind) {
    const std::vector<int32_t> values = make_input(kind, 20000, rng);
    int32_t sum = 0;
    for (size_t begin = 0; begin < values.size();) {
      const size_t end = std::min(values.size(), begin + 1 + rng() % 3000);
      const auto piece = std::span<const int32_t>(values).subspan(begin, end - begin);
      sum = vellicor::sum_saturating_from(sum, piece);
      begin = end;
    }
    EXPECT_EQ(reference_sum(values), sum) << "kind " << kind;
  }
}

}  // namespace
