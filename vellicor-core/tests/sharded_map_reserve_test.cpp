// Sizing shards ahead of a batch of inserts, as a load does.
#include <gtest/gtest.h>

#include <string>

#include "vellicor/block_key.h"
#include "vellicor/sharded_map.h"

namespace vellicor {
namespace {

using Map = ShardedMap<BlockKey, int, BlockKeyHash>;

TEST(ShardedMapReserve, ShardIndexNamesTheShardThatHoldsTheKey) {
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

TEST(ShardedMapReserve, ReservingKeepsEntriesAndNeverShrinks) {
  Map map(1, 99);
  for (int i = 0; i < 100; ++i) map.insert_or_replace(BlockKey{"w", i, 0, 0}, i);
  map.reserve_shard(0, 5000);  // rehashes the 100 entries into a bigger table
  map.reserve_shard(0, 10);    // smaller than what it holds: no change
  EXPECT_EQ(map.count(), 100u);
  for (int i = 0; i < 100; ++i) {
    auto found = map.find(BlockKeyView{"w", i, 0, 0});
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(*found, i);
  }
  for (int i = 100; i < 6000; ++i) map.insert_or_replace(BlockKey{"w", i, 0, 0}, i);
  EXPECT_EQ(map.count(), 6000u);
  EXPECT_TRUE(map.remove(BlockKeyView{"w", 5999, 0, 0}));
  EXPECT_EQ(*map.find(BlockKeyView{"w", 4321, 0, 0}), 4321);
}

}  // namespace
}  // namespace vellicor
