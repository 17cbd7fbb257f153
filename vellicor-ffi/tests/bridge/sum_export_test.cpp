#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "vellicor_library.h"
#include "vellicor_ffi.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(SumSaturatingExport, SumsWithClampingAndIgnoresMissingInput) {
  const auto sum = library_function<decltype(&vellicor_sum_saturating)>("vellicor_sum_saturating");
  ASSERT_NE(sum, nullptr);
  // A null pointer with a nonzero count must not be read.
  EXPECT_EQ(0, sum(nullptr, 0));
  EXPECT_EQ(0, sum(nullptr, 1000));
  const int32_t unread[] = {5};
  EXPECT_EQ(0, sum(unread, 0));

  struct Case {
    std::vector<int32_t> values;
    int32_t expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, 6},
      {{kMax, 1}, kMax},
      {{kMax, 1, -1}, kMax - 1},
      {{kMin, -1, 5}, kMin + 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, sum(c.values.data(), c.values.size()));

  // Long enough to go through the block path: 1000 blocks pinned at the top.
  std::vector<int32_t> many(256000, 1);
  many[0] = kMax;
  many.back() = -7;
  EXPECT_EQ(kMax - 7, sum(many.data(), many.size()));
}

}  // namespace
