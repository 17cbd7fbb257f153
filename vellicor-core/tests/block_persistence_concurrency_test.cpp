// Loads, saves, puts and counts running at once on one store and one file.
// Meant for the ThreadSanitizer build as much as for the results it checks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "test_db.h"
#include "vellicor/block_storage.h"

namespace vellicor {
namespace {

using testing::RawDb;
using testing::TempDir;

TEST(BlockPersistenceConcurrency, ConcurrentLoadsAndCountsOfOneFile) {
  TempDir dir;
  const std::string path = dir.file("shared.db");
  constexpr int kRows = 3000;
  {
    RawDb db(path);
    db.exec(testing::kBlocksTableSql);
    db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
            std::to_string(kRows) +
            ") INSERT INTO vellicor_blocks SELECT 'world', i, i % 7, -i, "
            "'vellicor:pipe', printf('{\"n\":%d}', i) FROM n");
  }
  BlockStorageEngine store;
  constexpr int kBefore = 100;
  for (int i = 0; i < kBefore; ++i) ASSERT_TRUE(store.put_block({"nether", i, 0, 0}, "x", ""));

  std::atomic<int> loaders_running{4};
  std::vector<std::int64_t> results(4, -2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const DbResult r = store.load_sqlite_db(path);
      results[t] = r.ok() ? r.count : -1;
      loaders_running.fetch_sub(1);
    });
  }
  // Only inserts run, so successive counts never go down and stay between
  // the sizes before and after the loads.
  std::uint64_t previous = kBefore;
  int counts = 0;
  while (loaders_running.load() > 0) {
    const std::uint64_t now = store.count();
    EXPECT_GE(now, previous);
    EXPECT_LE(now, static_cast<std::uint64_t>(kBefore + kRows));
    previous = now;
    ++counts;
  }
  for (auto& t : threads) t.join();
  EXPECT_GT(counts, 0);
  for (std::int64_t r : results) EXPECT_EQ(r, kRows);
  EXPECT_EQ(store.count(), static_cast<std::uint64_t>(kBefore + kRows));
  EXPECT_EQ(store.get_block({"world", 1234, 1234 % 7, -1234}),
            (VellicorBlockData{"world", 1234, 1234 % 7, -1234, "vellicor:pipe", "{\"n\":1234}"}));
}

// Puts and removes race two savers on one file; after a last save the file
// holds exactly what memory holds: no change was dropped by a save that
// ran while it happened.
TEST(BlockPersistenceConcurrency, PutsRacingSavesLoseNoChange) {
  TempDir dir;
  const std::string path = dir.file("race.db");
  RawDb(path).exec(testing::kBlocksTableSql);
  BlockStorageEngine store(4, 7);
  constexpr int kKeys = 64;
  constexpr int kSavesPerSaver = 25;

  std::atomic<int> savers_running{2};
  std::atomic<int> failed_saves{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      std::mt19937 rng(w);
      for (int i = 0; savers_running.load() > 0; ++i) {
        const int x = static_cast<int>(rng() % kKeys);
        if (rng() % 5 == 0) {
          store.remove_block({"w", x, 0, 0});
        } else {
          store.put_block({"w", x, 0, 0}, "writer" + std::to_string(w), std::to_string(i));
        }
        // Paced so that a save sees only some keys change while it runs.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  }
  for (int s = 0; s < 2; ++s) {
    threads.emplace_back([&] {
      for (int i = 0; i < kSavesPerSaver; ++i) {
        if (!store.save_sqlite_db(path).ok()) failed_saves.fetch_add(1);
      }
      savers_running.fetch_sub(1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed_saves.load(), 0);
  ASSERT_TRUE(store.save_sqlite_db(path).ok());
  EXPECT_EQ(store.dirty_count(), 0u);

  BlockStorageEngine reloaded;
  const DbResult loaded = reloaded.load_sqlite_db(path);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(static_cast<std::uint64_t>(loaded.count), store.count());
  for (int x = 0; x < kKeys; ++x) {
    EXPECT_EQ(reloaded.get_block({"w", x, 0, 0}), store.get_block({"w", x, 0, 0})) << x;
  }
}

// Writers put and remove, one thread saves and another loads the same file
// (in WAL mode, so that a save commits while a load reads), all at once.
// Loads may set keys back to rows they read, but whatever they do, once
// every thread is done the next save leaves nothing marked and the file
// holding exactly what the store holds.
TEST(BlockPersistenceConcurrency, PutsSavesAndLoadsOfOneFileEndInAgreement) {
  TempDir dir;
  const std::string path = dir.file("shared.db");
  {
    RawDb db(path);
    db.exec(testing::kBlocksTableSql);
    db.exec("PRAGMA journal_mode = WAL");
  }
  BlockStorageEngine store(4, 9);
  constexpr int kKeys = 48;
  constexpr int kRounds = 30;

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      std::mt19937 rng(100 + w);
      for (int i = 0; !done.load(); ++i) {
        const int x = static_cast<int>(rng() % kKeys);
        if (rng() % 4 == 0) {
          store.remove_block({"w", x, 0, 0});
        } else {
          store.put_block({"w", x, 0, 0}, "writer" + std::to_string(w), std::to_string(i));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    });
  }
  threads.emplace_back([&] {
    while (!done.load()) {
      if (!store.load_sqlite_db(path).ok()) failures.fetch_add(1);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    if (!store.save_sqlite_db(path).ok()) failures.fetch_add(1);
  }
  done = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);

  ASSERT_TRUE(store.save_sqlite_db(path).ok());
  EXPECT_EQ(store.dirty_count(), 0u);
  BlockStorageEngine reloaded;
  ASSERT_TRUE(reloaded.load_sqlite_db(path).ok());
  EXPECT_EQ(reloaded.count(), store.count());
  for (int x = 0; x < kKeys; ++x) {
    EXPECT_EQ(reloaded.get_block({"w", x, 0, 0}), store.get_block({"w", x, 0, 0})) << x;
  }
}

}  // namespace
}  // namespace vellicor
