// Shard indexes and batched look-ups, as the load and the save use them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vellicor/block_key.h"
#include "vellicor/sharded_map.h"

namespace vellicor {
namespace {

using Map = ShardedMap<BlockKey, int, BlockKeyHash>;

TEST(ShardedMapBulk, ShardIndexNamesTheShardThatHoldsTheKey) {
  Map map(8, 1234);
  for (int i = 0; i < 64; ++i) {
    BlockKey key{std::to_string(i), i, 0, -i};
    key.world.insert(0, 1, 'w');
    const std::size_t shard = map.shard_index(view_of(key));
    ASSERT_LT(shard, map.shard_count());
    EXPECT_EQ(map.shard_index(key), shard);  // owned key and view agree
    const std::size_t before = map.shard_size(shard);
    map.insert_or_replace(key, i);
    EXPECT_EQ(map.shard_size(shard), before + 1);
  }
}

// Every present key of a batch is reported once, with its own index; absent
// keys are not reported.
TEST(ShardedMapBulk, ReadManyFindsEachPresentKeyOnce) {
  Map map(8, 5);
  for (int i = 0; i < 300; i += 2) map.insert_or_replace(BlockKey{"w", i, 1, 2}, i * 10);
  std::vector<int> seen(300, -1);
  int calls = 0;
  map.read_many(
      300,
      [](std::size_t i) {
        return BlockKeyView{"w", static_cast<int>(i), 1, 2};
      },
      [&](std::size_t i, const int& value) {
        ++calls;
        seen[i] = value;
      });
  EXPECT_EQ(calls, 150);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(seen[i], i % 2 == 0 ? i * 10 : -1) << i;
}

}  // namespace
}  // namespace vellicor
