// The flat hash table on its own: churn against a reference map, and growth
// that fails to allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>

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

std::string value_of(int key) { return "value of " + std::to_string(key) + " long enough for the heap"; }

void insert(Table& table, int key) {
  table.find_or_insert(key, IntHash{}(key), [&] { return Table::Entry{key, value_of(key)}; });
}

TEST(FlatTable, MatchesReferenceUnderChurn) {
  Table table{IntHash{}};
  std::map<int, std::string> reference;
  std::mt19937 random(7);
  for (int step = 0; step < 200000; ++step) {
    const int key = static_cast<int>(random() % 5000);
    if (random() % 3 == 0) {
      if (auto* entry = table.find(key, IntHash{}(key))) table.erase(entry);
      reference.erase(key);
    } else {
      insert(table, key);
      reference.emplace(key, value_of(key));
    }
  }
  ASSERT_EQ(table.size(), reference.size());
  for (int key = 0; key < 5000; ++key) {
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

// A growth whose allocation fails leaves the table as it was: same size,
// every entry findable, nothing leaked; the next insert grows normally.
TEST(FlatTable, FailedGrowthLeavesTheTableIntact) {
  CountingAllocator::live = 0;
  CountingAllocator::calls = 0;
  {
    Table table{IntHash{}};
    int next = 0;
    insert(table, next++);
    const std::size_t first_capacity = table.capacity();
    while (table.capacity() == first_capacity) insert(table, next++);  // one growth done
    const std::size_t capacity = table.capacity();
    // Fill to the brim: the next insert must grow again.
    while ((table.size() + 1) * 8 <= capacity * 7) insert(table, next++);
    const std::size_t size = table.size();

    CountingAllocator::fail_at = CountingAllocator::calls;
    EXPECT_THROW(insert(table, next), std::bad_alloc);
    CountingAllocator::fail_at = -1;

    EXPECT_EQ(table.size(), size);
    EXPECT_EQ(table.capacity(), capacity);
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
    EXPECT_EQ(CountingAllocator::live, 1);
  }
  EXPECT_EQ(CountingAllocator::live, 0);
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

TEST(Hashing, SeedChangesTheHash) {
  const std::string a = "world_the_end", b = "world_the_end";
  EXPECT_EQ(hash_bytes(a, 1), hash_bytes(b, 1));
  EXPECT_NE(hash_bytes(a, 1), hash_bytes(a, 2));
  EXPECT_NE(hash_coords(0, 1, 2, 3), hash_coords(0, 3, 2, 1));
  EXPECT_NE(random_hash_seed(), random_hash_seed());
}

}  // namespace
}  // namespace common
