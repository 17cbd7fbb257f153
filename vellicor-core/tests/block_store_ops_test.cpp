// Adding, changing and removing blocks, and what that marks for the next save.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "vellicor/block_storage.h"

namespace vellicor {
namespace {

// Address space that faults on any access and commits no memory; null when
// the system refuses to reserve it.
const char* reserve_untouchable(std::size_t size) {
#ifdef _WIN32
  return static_cast<const char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
#else
  void* const p =
      mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
#endif
}

void release_untouchable(const char* p, std::size_t size) {
#ifdef _WIN32
  (void)size;
  VirtualFree(const_cast<char*>(p), 0, MEM_RELEASE);
#else
  munmap(const_cast<char*>(p), size);
#endif
}

TEST(BlockStoreOps, PutReplaceAndRemoveKeepCountAndDirtyKeys) {
  BlockStorageEngine store;
  EXPECT_EQ(store.count(), 0u);

  ASSERT_TRUE(store.put_block({"world", 1, 64, -3}, "vellicor:solar", "{\"e\":1}"));
  EXPECT_EQ(store.get_block({"world", 1, 64, -3}),
            (VellicorBlockData{"world", 1, 64, -3, "vellicor:solar", "{\"e\":1}"}));
  EXPECT_EQ(store.count(), 1u);
  EXPECT_EQ(store.dirty_count(), 1u);

  // Replacing keeps one record and one dirty key.
  ASSERT_TRUE(store.put_block({"world", 1, 64, -3}, "vellicor:battery", ""));
  EXPECT_EQ(store.get_block_id({"world", 1, 64, -3}), "vellicor:battery");
  EXPECT_EQ(store.get_block_data({"world", 1, 64, -3}), "");
  EXPECT_EQ(store.count(), 1u);
  EXPECT_EQ(store.dirty_count(), 1u);

  // Worlds that differ only in case, and neighbouring coordinates, are other blocks.
  ASSERT_TRUE(store.put_block({"World", 1, 64, -3}, "a", ""));
  ASSERT_TRUE(store.put_block({"world", 1, 64, -2}, "b", ""));
  EXPECT_EQ(store.count(), 3u);
  EXPECT_EQ(store.get_block_id({"World", 1, 64, -3}), "a");
  EXPECT_EQ(store.get_block_id({"world", 1, 64, -3}), "vellicor:battery");

  // Removing an absent block changes nothing; removing a present one keeps the key dirty.
  EXPECT_FALSE(store.remove_block({"WORLD", 1, 64, -3}));
  EXPECT_EQ(store.dirty_count(), 3u);
  EXPECT_TRUE(store.remove_block({"world", 1, 64, -3}));
  EXPECT_FALSE(store.get_block({"world", 1, 64, -3}));
  EXPECT_FALSE(store.get_block_id({"world", 1, 64, -3}));
  EXPECT_FALSE(store.get_block_data({"world", 1, 64, -3}));
  EXPECT_EQ(store.count(), 2u);
  EXPECT_EQ(store.dirty_count(), 3u);
  EXPECT_FALSE(store.remove_block({"world", 1, 64, -3}));
}

TEST(BlockStoreOps, InvalidTextsChangeNothing) {
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"w", 0, 0, 0}, "old", "kept"));
  const std::string bad = "\xC3\x28";            // broken two-byte sequence
  const std::string surrogate = "\xED\xA0\x80";  // encoded UTF-16 surrogate
  EXPECT_FALSE(store.put_block({bad, 0, 0, 0}, "id", ""));
  EXPECT_FALSE(store.put_block({"w", 0, 0, 0}, surrogate, ""));
  EXPECT_FALSE(store.put_block({"w", 0, 0, 0}, "id", bad));
  // No C string names a world or id holding a NUL byte, and a load skips such rows.
  EXPECT_FALSE(store.put_block({std::string("w\0x", 3), 0, 0, 0}, "id", ""));
  EXPECT_FALSE(store.put_block({"w", 0, 0, 0}, std::string("i\0d", 3), ""));
  EXPECT_EQ(store.count(), 1u);
  EXPECT_EQ(store.dirty_count(), 1u);
  EXPECT_EQ(store.get_block({"w", 0, 0, 0}), (VellicorBlockData{"w", 0, 0, 0, "old", "kept"}));
  // Non-ASCII text is fine, and so is an embedded NUL (U+0000) in data.
  EXPECT_TRUE(
      store.put_block({"mundo_ñ", INT32_MIN, 0, INT32_MAX}, "piedra", std::string("a\0b", 3)));
  EXPECT_EQ(store.get_block_data({"mundo_ñ", INT32_MIN, 0, INT32_MAX}), std::string("a\0b", 3));
}

// Texts of 4 GiB or more (a 32-bit size cannot hold them) are refused before
// any of their bytes is read, in every position; look-ups by such a world
// find nothing. The texts are views of a reserved, never touched mapping:
// nothing of that size is allocated.
TEST(BlockStoreOps, TextsOf4GiBOrMoreAreRefused) {
  constexpr std::size_t kSize = std::size_t{1} << 32;
  const char* const reserved = reserve_untouchable(kSize);
  ASSERT_NE(reserved, nullptr);
  const std::string_view huge(reserved, kSize);  // any read faults
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"w", 0, 0, 0}, "id", "kept"));
  struct Case {
    const char* name;
    std::string_view world, id, data;
  };
  const Case cases[] = {
      {"world", huge, "id", ""}, {"id", "w", huge, ""}, {"data", "w", "id", huge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(store.put_block({c.world, 0, 0, 0}, c.id, c.data));
  }
  EXPECT_FALSE(store.get_block({huge, 0, 0, 0}));
  EXPECT_FALSE(store.remove_block({huge, 0, 0, 0}));
  EXPECT_EQ(store.count(), 1u);
  EXPECT_EQ(store.dirty_count(), 1u);
  EXPECT_EQ(store.get_block({"w", 0, 0, 0}), (VellicorBlockData{"w", 0, 0, 0, "id", "kept"}));
  release_untouchable(reserved, kSize);
}

// Data up to 8 bytes lives inside the entry, longer data on the heap: every
// length on both sides of that line, replaced by every other, reads back.
TEST(BlockStoreOps, DataOfEveryLengthReadsBackAfterReplacement) {
  BlockStorageEngine store(2, 5);
  const std::size_t lengths[] = {0, 1, 7, 8, 9, 16, 100, 5000};
  for (const std::size_t first : lengths) {
    for (const std::size_t second : lengths) {
      const std::string a(first, 'a'), b(second, 'b');
      ASSERT_TRUE(
          store.put_block({"w", static_cast<int>(first), static_cast<int>(second), 0}, "x", a));
      ASSERT_TRUE(
          store.put_block({"w", static_cast<int>(first), static_cast<int>(second), 0}, "y", b));
      EXPECT_EQ(
          store.get_block({"w", static_cast<int>(first), static_cast<int>(second), 0}),
          (VellicorBlockData{"w", static_cast<int>(first), static_cast<int>(second), 0, "y", b}));
    }
  }
  // Enough blocks that the tables grow and move their entries several times.
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(
        store.put_block({"grow", i, 0, 0}, "id" + std::to_string(i % 7), std::string(i % 20, 'd')));
  }
  for (int i = 0; i < 3000; i += 97) {
    EXPECT_EQ(store.get_block({"grow", i, 0, 0}),
              (VellicorBlockData{"grow", i, 0, 0, "id" + std::to_string(i % 7),
                                 std::string(i % 20, 'd')}));
  }
  EXPECT_EQ(store.count(), 3000u + std::size(lengths) * std::size(lengths));
}

}  // namespace
}  // namespace vellicor
