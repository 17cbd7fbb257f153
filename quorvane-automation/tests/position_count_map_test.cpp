#include "quorvane/position_count_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace quorvane {
namespace {

TEST(PositionCountMap, StartsEmptyAndInsertsZero) {
  PositionCountMap map;
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.find({0, 0, 0}), nullptr);
  EXPECT_EQ(map.find_or_insert({0, 0, 0}), 0u);
  EXPECT_EQ(map.size(), 1u);
  map.find_or_insert({0, 0, 0}) = 9;
  EXPECT_EQ(map.find_or_insert({0, 0, 0}), 9u);
  EXPECT_EQ(map.size(), 1u);
}

TEST(PositionCountMap, KeepsEveryKeyThroughGrowth) {
  // Random keys (with the extremes and the reserved corner mixed in) each get
  // a distinct value; after all inserts every one is found with its value and
  // keys never inserted are not found.
  std::mt19937 rng(12345);
  std::vector<BlockPos> keys = {{INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX},
                                {INT32_MIN, INT32_MIN, INT32_MIN + 1}, {0, 0, 0}};
  std::uniform_int_distribution<std::int32_t> small(-300, 300);
  while (keys.size() < 60000) keys.push_back({small(rng), small(rng), small(rng)});
  PositionCountMap map;
  std::vector<BlockPos> unique;
  for (const BlockPos& k : keys) {
    std::uint32_t& value = map.find_or_insert(k);
    if (value == 0) {
      unique.push_back(k);
      value = static_cast<std::uint32_t>(unique.size());
    }
  }
  EXPECT_EQ(map.size() + 1, unique.size());  // the reserved corner sits beside the slots
  for (std::size_t i = 0; i < unique.size(); ++i) {
    const std::uint32_t* value = map.find(unique[i]);
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, i + 1);
  }
  EXPECT_EQ(map.find({1000, 0, 0}), nullptr);
  EXPECT_EQ(map.find({INT32_MAX, INT32_MAX, INT32_MIN}), nullptr);
}

}  // namespace
}  // namespace quorvane
