#include "vellicor/sharded_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "vellicor/block_key.h"
#include "vellicor/block_storage.h"

namespace vellicor {
namespace {

struct IntHash {
  std::uint64_t seed;
  explicit IntHash(std::uint64_t s) : seed(s) {}
  std::uint64_t operator()(int k) const { return common::hash_coords(seed, k, 0, 0); }
};
using IntMap = ShardedMap<int, int, IntHash>;

TEST(ShardedMap, ShardCountIsAPowerOfTwo) {
  EXPECT_EQ(IntMap(6).shard_count(), 8u);
  EXPECT_EQ(IntMap(1).shard_count(), 1u);
  const std::size_t d = common::default_shard_count();
  EXPECT_GE(d, common::kMinDefaultShards);
  EXPECT_EQ(d & (d - 1), 0u);
}

TEST(ShardedMap, InsertReplaceFindRemove) {
  IntMap map(4, 42);
  EXPECT_FALSE(map.insert_or_replace(1, 10).has_value());
  EXPECT_EQ(map.insert_or_replace(1, 11), std::optional<int>(10));
  {
    auto guard = map.find(1);
    ASSERT_TRUE(guard);
    EXPECT_EQ(*guard, 11);
  }
  EXPECT_FALSE(map.find(2));
  EXPECT_EQ(map.remove(1), std::optional<int>(11));
  EXPECT_FALSE(map.remove(1).has_value());
  EXPECT_EQ(map.count(), 0u);
  EXPECT_FALSE(map.remove_if(3, [](int) { return true; }).has_value());
  map.insert_or_replace(3, 30);
  EXPECT_FALSE(map.remove_if(3, [](int v) { return v != 30; }).has_value());
  EXPECT_EQ(map.count(), 1u);
}

// Random operations against std::map: exercises growth and the backward
// shift of removal, which are where open-addressing tables go wrong. One
// shard and small key ranges force long probe runs and wrap-around.
TEST(ShardedMap, MatchesReferenceUnderRandomChurn) {
  for (std::size_t shards : {1u, 8u}) {
    IntMap map(shards, 7);
    std::map<int, int> reference;
    std::mt19937 rng(12345);
    for (int step = 0; step < 200000; ++step) {
      const int key = static_cast<int>(rng() % 3000);
      switch (rng() % 3) {
        case 0: {
          const auto old = map.insert_or_replace(key, step);
          const auto it = reference.find(key);
          ASSERT_EQ(old.has_value(), it != reference.end());
          if (old) {
            ASSERT_EQ(*old, it->second);
          }
          reference[key] = step;
          break;
        }
        case 1: {
          const auto removed = map.remove(key);
          ASSERT_EQ(removed.has_value(), reference.erase(key) == 1);
          break;
        }
        default: {
          const auto guard = map.find(key);
          const auto it = reference.find(key);
          ASSERT_EQ(static_cast<bool>(guard), it != reference.end());
          if (guard) {
            ASSERT_EQ(*guard, it->second);
          }
        }
      }
    }
    std::map<int, int> visited;
    map.for_each([&](int k, int v) { EXPECT_TRUE(visited.emplace(k, v).second); });
    EXPECT_EQ(visited, reference);
    std::uint64_t by_shard = 0;
    for (std::size_t i = 0; i < map.shard_count(); ++i) by_shard += map.shard_size(i);
    EXPECT_EQ(by_shard, reference.size());
  }
}

TEST(ShardedMap, EarlyStopReleasesTheLockAndMutationPersists) {
  IntMap map(4, 1);
  for (int i = 0; i < 100; ++i) map.insert_or_replace(i, 0);
  int seen = 0;
  map.for_each([&](int, int) { return ++seen < 10; });
  EXPECT_EQ(seen, 10);
  seen = 0;
  map.for_each_mut([&](int, int& v) {
    v = 5;
    return ++seen < 10;
  });
  // Every shard must be lockable exclusively again, from this thread too.
  for (int i = 0; i < 100; ++i) map.insert_or_replace(i + 1000, 1);
  int fives = 0;
  map.for_each([&](int, int v) { fives += v == 5; });
  EXPECT_EQ(fives, 10);
}

TEST(ShardedMap, BlockKeysCompareWorldsByteForByte) {
  ShardedMap<BlockKey, VellicorBlockData, BlockKeyHash> blocks(8, 99);
  blocks.insert_or_replace({"World", 1, 2, 3}, {"World", 1, 2, 3, "a", ""});
  blocks.insert_or_replace({"world", 1, 2, 3}, {"world", 1, 2, 3, "b", ""});
  EXPECT_EQ(blocks.count(), 2u);
  const BlockKeyView view{"world", 1, 2, 3};
  EXPECT_EQ(BlockKeyHash(5)(view), BlockKeyHash(5)(BlockKey{"world", 1, 2, 3}));
  auto guard = blocks.find(view);
  ASSERT_TRUE(guard);
  EXPECT_EQ(guard->id, "b");
  EXPECT_FALSE(blocks.find(BlockKeyView{"world", 1, 2, 4}));
}

TEST(ShardedMap, SeedsDifferBetweenMaps) {
  std::set<std::uint64_t> seeds;
  for (int i = 0; i < 8; ++i) seeds.insert(common::random_hash_seed());
  EXPECT_EQ(seeds.size(), 8u);
}

// A count racing inserts reports a value between the counts before and after.
TEST(ShardedMap, CountRacingInsertsLiesBetweenBeforeAndAfter) {
  BlockStorageEngine store;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(store.put_block({"w", i, 0, 0}, "id", ""));
  const std::uint64_t before = store.count();
  constexpr int kInserts = 20000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kInserts; ++i) store.put_block({"w", i, 1, 0}, "id", "");
    done = true;
  });
  std::uint64_t last = before;
  while (!done) {
    const std::uint64_t seen = store.count();
    EXPECT_GE(seen, before);
    EXPECT_LE(seen, before + kInserts);
    last = seen;
  }
  writer.join();
  EXPECT_LE(last, store.count());
  EXPECT_EQ(store.count(), before + kInserts);
}

TEST(ShardedMap, ConcurrentWritersAndIteratorsKeepEveryEntry) {
  IntMap map(8, 3);
  constexpr int kPerThread = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        map.insert_or_replace(t * kPerThread + i, i);
        if (i % 3 == 0) map.remove(t * kPerThread + i);
      }
    });
  }
  threads.emplace_back([&] {
    for (int round = 0; round < 50; ++round) map.for_each_mut([](int, int& v) { v += 0; });
  });
  for (auto& th : threads) th.join();
  std::uint64_t expected = 4 * (kPerThread - (kPerThread + 2) / 3);
  EXPECT_EQ(map.count(), expected);
}

// One shard, so that its table grows (spread over later changes) many times
// while writers insert and remove and readers look up: every key a writer
// has published must be found, with its value, at every moment, and none
// that it removed; at the end the map holds exactly what the writers left.
TEST(ShardedMap, NoEntryIsLostWhileTablesGrowUnderReaders) {
  IntMap map(1, 11);
  constexpr int kWriters = 2;
  constexpr int kPerWriter = 60000;
  // Writer w inserts keys w*kPerWriter + i in order, removing every third
  // one right after it, then publishes i + 1.
  std::atomic<int> published[kWriters] = {};
  std::atomic<int> writers_left{kWriters};
  std::atomic<long> wrong{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kPerWriter; ++i) {
        const int key = w * kPerWriter + i;
        map.insert_or_replace(key, -key);
        if (i % 3 == 2) map.remove(key);
        published[w].store(i + 1, std::memory_order_release);
      }
      writers_left.fetch_sub(1);
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&, r] {
      std::mt19937 random(static_cast<unsigned>(r) + 5);
      while (writers_left.load() != 0) {
        const int w = static_cast<int>(random() % kWriters);
        const int done = published[w].load(std::memory_order_acquire);
        if (done == 0) continue;
        const int i = static_cast<int>(random() % static_cast<unsigned>(done));
        const int key = w * kPerWriter + i;
        int value = 0;
        const bool found = map.read(key, [&](int v) { value = v; });
        if (found != (i % 3 != 2) || (found && value != -key)) wrong.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(map.count(), static_cast<std::uint64_t>(kWriters * (kPerWriter - kPerWriter / 3)));
  for (int key = 0; key < kWriters * kPerWriter; ++key) {
    ASSERT_EQ(static_cast<bool>(map.find(key)), key % kPerWriter % 3 != 2) << key;
  }
}

// The same through the store, whose puts also grow the dirty-key map under
// the block's shard lock: gets never miss a block already put, and every
// put leaves its block and its dirty mark.
TEST(ShardedMap, StorePutsAndGetsAcrossGrowthLoseNothing) {
  BlockStorageEngine store(1, 99);
  constexpr int kPuts = 40000;
  std::atomic<int> published{0};
  std::atomic<long> missed{0};
  std::thread reader([&] {
    std::mt19937 random(1);
    while (published.load() < kPuts) {
      const int done = published.load(std::memory_order_acquire);
      if (done == 0) continue;
      const int i = static_cast<int>(random() % static_cast<unsigned>(done));
      const auto id = store.get_block_id({"w", i % 200, i / 200, 0});
      if (!id || *id != "id" + std::to_string(i % 6)) missed.fetch_add(1);
    }
  });
  for (int i = 0; i < kPuts; ++i) {
    ASSERT_TRUE(
        store.put_block({"w", i % 200, i / 200, 0}, "id" + std::to_string(i % 6), "twelve bytes"));
    published.store(i + 1, std::memory_order_release);
  }
  reader.join();
  EXPECT_EQ(missed.load(), 0);
  EXPECT_EQ(store.count(), static_cast<std::uint64_t>(kPuts));
  EXPECT_EQ(store.dirty_count(), static_cast<std::uint64_t>(kPuts));
}

}  // namespace
}  // namespace vellicor
