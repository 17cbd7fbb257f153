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
// keys in one batch wins) and touches no other shard.
TEST(ShardedMapBulk, BatchInsertsAndReplaces) {
  ShardedMap<BlockKey, VellicorBlockData, BlockKeyHash> map(4, 77);
  const std::size_t shard = map.shard_index(BlockKeyView{"w", 0, 0, 0});
  std::vector<VellicorBlockData> batch;  // records of one shard, as a load groups them
  for (int i = 0; batch.size() < 10; ++i) {
    if (map.shard_index(BlockKeyView{"w", i, 0, 0}) == shard) {
      batch.push_back({"w", i, 0, 0, "id" + std::to_string(i), ""});
    }
  }
  map.insert_or_replace(BlockKey{"w", batch[3].x, 0, 0}, VellicorBlockData{"w", batch[3].x, 0, 0, "old", ""});
  VellicorBlockData again = batch[5];
  again.id = "later";
  batch.push_back(again);
  const std::vector<VellicorBlockData> expected = batch;

  map.insert_or_replace_batch(
      shard, batch.begin(), batch.end(),
      [](const VellicorBlockData& r) { return BlockKeyView{r.world, r.x, r.y, r.z}; },
      [](const VellicorBlockData& r) { return BlockKey{r.world, r.x, r.y, r.z}; });

  EXPECT_EQ(map.count(), 10u);
  EXPECT_EQ(map.shard_size(shard), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    auto found = map.find(BlockKeyView{"w", expected[i].x, 0, 0});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, i == 5 ? "later" : expected[i].id);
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
      300, [](std::size_t i) { return BlockKeyView{"w", static_cast<int>(i), 1, 2}; },
      [&](std::size_t i, const int& value) {
        ++calls;
        seen[i] = value;
      });
  EXPECT_EQ(calls, 150);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(seen[i], i % 2 == 0 ? i * 10 : -1) << i;
}

}  // namespace
}  // namespace vellicor
