// The flat hash table on its own: churn against a reference map, and growth
// that fails to allocate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <string>
#include <utility>

#include "common/flat_table.h"
#include "common/hashing.h"

namespace common {
namespace {

struct IntHash {
  std::uint64_t operator()(int key) const noexcept {
    return hash_mix(static_cast<std::uint64_t>(key) ^ kHashK0, kHashK1);
  }
};

// Counts live blocks and fails the allocation numbered `fail_at` (once).
struct CountingAllocator {
  static inline int live = 0;
  static inline int calls = 0;
  static inline int fail_at = -1;
  static void* allocate(std::size_t bytes, std::size_t align) {
    if (calls++ == fail_at) throw std::bad_alloc();
    ++live;
    return HeapAllocator::allocate(bytes, align);
  }
  static void deallocate(void* p, std::size_t bytes, std::size_t align) noexcept {
    --live;
    HeapAllocator::deallocate(p, bytes, align);
  }
};

using Table = FlatTable<int, std::string, IntHash, CountingAllocator>;

std::string value_of(int key) {
  return "value of " + std::to_string(key) + " long enough for the heap";
}

void insert(Table& table, int key) {
  table.find_or_insert(key, IntHash{}(key), [&] { return Table::Entry{key, value_of(key)}; });
}

// Both growth rules, against a reference map. The key range makes the table
// large enough for spread growth, and removals land in old arrays too.
TEST(FlatTable, MatchesReferenceUnderChurn) {
  // About two thirds of the keys are present at a time: enough for a table
  // past the spread threshold.
  constexpr int kKeys = 2 * static_cast<int>(Table::kSpreadFrom);
  for (const Table::Growth growth : {Table::Growth::kWhole, Table::Growth::kSpread}) {
    SCOPED_TRACE(growth == Table::Growth::kWhole ? "whole" : "spread");
    Table table{IntHash{}, growth};
    std::map<int, std::string> reference;
    std::mt19937 random(7);
    int steps_while_growing = 0;
    for (int step = 0; step < 6 * kKeys; ++step) {
      const int key = static_cast<int>(random() % kKeys);
      if (random() % 3 == 0) {
        if (auto* entry = table.find(key, IntHash{}(key))) table.erase(entry);
        reference.erase(key);
      } else {
        insert(table, key);
        reference.emplace(key, value_of(key));
      }
      if (table.growing()) ++steps_while_growing;
    }
    EXPECT_EQ(steps_while_growing > 0, growth == Table::Growth::kSpread);
    ASSERT_EQ(table.size(), reference.size());
    for (int key = 0; key < kKeys; ++key) {
      auto* entry = table.find(key, IntHash{}(key));
      ASSERT_EQ(entry != nullptr, reference.count(key) == 1) << key;
      if (entry != nullptr) {
        EXPECT_EQ(entry->value, reference[key]);
      }
    }
    std::size_t visited = 0;
    table.for_each([&](int key, const std::string& value) {
      EXPECT_EQ(value, reference[key]);
      ++visited;
    });
    EXPECT_EQ(visited, reference.size());
  }
}

// Fills a spread table until a growth starts, then checks after every
// change until it ends: each key present is found (in the new arrays or
// the old), each removed one is not, and a walk sees each entry once, also
// with values changed through the walk.
TEST(FlatTable, SpreadGrowthKeepsEveryEntryReachable) {
  Table table{IntHash{}, Table::Growth::kSpread};
  std::map<int, std::string> reference;
  int next = 0;
  while (!table.growing()) {
    insert(table, next);
    reference.emplace(next, value_of(next));
    ++next;
  }
  ASSERT_GE(table.capacity(), Table::kSpreadFrom);
  std::mt19937 random(3);
  int changes = 0;
  while (table.growing()) {
    if (random() % 4 == 0) {
      const int key = static_cast<int>(random() % static_cast<unsigned>(next));
      if (auto* entry = table.find(key, IntHash{}(key))) table.erase(entry);
      reference.erase(key);
    } else {
      insert(table, next);
      reference.emplace(next, value_of(next));
      ++next;
    }
    ++changes;
    ASSERT_EQ(table.size(), reference.size());
    // Every key every 256 changes, and between those a window of keys that
    // moves on with each change, so that a key lost for a few changes only
    // is caught too; checking every key after every change would take
    // minutes at this table size.
    const bool all = changes % 256 == 0;
    const int window = all ? next : std::min(next, 256);
    const int first = all ? 0 : (changes * 251) % next;
    for (int k = 0; k < window; ++k) {
      const int key = (first + k) % next;
      auto* entry = table.find(key, IntHash{}(key));
      ASSERT_EQ(entry != nullptr, reference.count(key) == 1) << key << " after " << changes;
      if (entry != nullptr) {
        ASSERT_EQ(entry->value, reference[key]);
      }
    }
    if (all) {
      table.for_each([&](int key, std::string& value) { value = "walked " + std::to_string(key); });
      std::size_t visited = 0;
      std::as_const(table).for_each([&](int key, const std::string& value) {
        EXPECT_EQ(value, "walked " + std::to_string(key));
        ++visited;
      });
      ASSERT_EQ(visited, reference.size());
      for (auto& [key, value] : reference) value = "walked " + std::to_string(key);
    }
  }
  // The moves finished well before the new arrays filled up.
  EXPECT_LT(changes, static_cast<int>(table.capacity() / 4));
}

// A growth whose allocation fails leaves the table as it was: same size,
// every entry findable, nothing leaked; the next insert grows normally.
TEST(FlatTable, FailedGrowthLeavesTheTableIntact) {
  for (const Table::Growth growth : {Table::Growth::kWhole, Table::Growth::kSpread}) {
    SCOPED_TRACE(growth == Table::Growth::kWhole ? "whole" : "spread");
    CountingAllocator::live = 0;
    CountingAllocator::calls = 0;
    {
      Table table{IntHash{}, growth};
      int next = 0;
      // Past the size where spread growth starts, with no growth running.
      while (table.capacity() < 2 * Table::kSpreadFrom || table.growing()) insert(table, next++);
      const std::size_t capacity = table.capacity();
      // Fill to the brim: the next insert must grow again.
      while ((table.size() + 1) * 8 <= capacity * 7) insert(table, next++);
      const std::size_t size = table.size();

      CountingAllocator::fail_at = CountingAllocator::calls;
      EXPECT_THROW(insert(table, next), std::bad_alloc);
      CountingAllocator::fail_at = -1;

      EXPECT_EQ(table.size(), size);
      EXPECT_EQ(table.capacity(), capacity);
      EXPECT_FALSE(table.growing());
      EXPECT_EQ(CountingAllocator::live, 1);
      for (int key = 0; key < next; ++key) {
        auto* entry = table.find(key, IntHash{}(key));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->value, value_of(key));
      }
      EXPECT_EQ(table.find(next, IntHash{}(next)), nullptr);

      insert(table, next);
      EXPECT_EQ(table.size(), size + 1);
      EXPECT_GT(table.capacity(), capacity);
      EXPECT_EQ(table.growing(), growth == Table::Growth::kSpread);
      EXPECT_EQ(CountingAllocator::live, table.growing() ? 2 : 1);
    }
    EXPECT_EQ(CountingAllocator::live, 0);
  }
}

TEST(FlatTable, ReserveFailureKeepsEntries) {
  CountingAllocator::live = 0;
  CountingAllocator::calls = 0;
  Table table{IntHash{}};
  for (int key = 0; key < 100; ++key) insert(table, key);
  CountingAllocator::fail_at = CountingAllocator::calls;
  EXPECT_THROW(table.reserve(100000), std::bad_alloc);
  CountingAllocator::fail_at = -1;
  EXPECT_EQ(table.size(), 100u);
  for (int key = 0; key < 100; ++key) ASSERT_NE(table.find(key, IntHash{}(key)), nullptr) << key;
}

#if defined(__linux__)
// The mapping flags of the block that holds `p`, from /proc/self/smaps.
std::string mapping_flags(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &begin, &end) == 2 &&
        line.find(':') > line.find(' ')) {
      inside = address >= begin && address < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

// Mapped table arrays keep small pages: a huge-page fault taken while a
// shard lock is held can stall every caller of the shard for milliseconds.
TEST(HeapAllocator, MappedBlocksDoNotAskForHugePages) {
  const std::size_t bytes = HeapAllocator::kMapFrom + (std::size_t{8} << 20);
  void* block = HeapAllocator::allocate(bytes, 8);
  ASSERT_TRUE(HeapAllocator::zero_filled(bytes, 8));
  const std::string flags = mapping_flags(static_cast<char*>(block) + bytes / 2);
  HeapAllocator::deallocate(block, bytes, 8);
  ASSERT_FALSE(flags.empty());
  EXPECT_EQ(flags.find(" hg"), std::string::npos) << flags;
}
#endif

TEST(Hashing, SeedChangesTheHash) {
  const std::string a = "world_the_end", b = "world_the_end";
  EXPECT_EQ(hash_bytes(a, 1), hash_bytes(b, 1));
  EXPECT_NE(hash_bytes(a, 1), hash_bytes(a, 2));
  EXPECT_NE(hash_coords(0, 1, 2, 3), hash_coords(0, 3, 2, 1));
  EXPECT_NE(random_hash_seed(), random_hash_seed());
}

}  // namespace
}  // namespace common
