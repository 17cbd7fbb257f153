// Sizing shards ahead of a batch of inserts and storing batches, as a load does.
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

TEST(ShardedMapBulk, ReservingKeepsEntriesAndNeverShrinks) {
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

// A batch stores new keys, replaces present ones (the later of two equal
// keys in one batch wins) and leaves other shards alone.
TEST(ShardedMapBulk, BatchInsertsAndReplaces) {
  Map map(4, 77);
  struct Item {
    BlockKey key;
    int value;
  };
  // Keys of one shard, as a load groups them.
  std::vector<Item> items;
  const std::size_t shard = map.shard_index(BlockKey{"w", 0, 0, 0});
  for (int i = 0; items.size() < 10; ++i) {
    BlockKey key{"w", i, 0, 0};
    if (map.shard_index(key) == shard) items.push_back({std::move(key), i});
  }
  map.insert_or_replace(items[3].key, -1);
  items.push_back({items[5].key, 500});  // same key again, later in the batch
  const auto view = [](const Item& it) { return view_of(it.key); };
  const auto make_key = [](const Item& it) { return it.key; };
  // Moved-from items keep their keys (make_key runs before the move), so
  // check against a copy.
  const std::vector<Item> expected = items;
  map.insert_or_replace_batch(shard, items.begin(), items.end(), view, make_key);

  EXPECT_EQ(map.count(), 10u);
  EXPECT_EQ(map.shard_size(shard), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    auto found = map.find(view_of(expected[i].key));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, i == 5 ? 500 : expected[i].value);
  }
}

}  // namespace
}  // namespace vellicor
