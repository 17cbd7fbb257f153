// Adding, changing and removing blocks, and what that marks for the next save.
#include <gtest/gtest.h>

#include "vellicor/block_storage.h"

namespace vellicor {
namespace {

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

TEST(BlockStoreOps, InvalidUtf8ChangesNothing) {
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"w", 0, 0, 0}, "old", "kept"));
  const std::string bad = "\xC3\x28";        // broken two-byte sequence
  const std::string surrogate = "\xED\xA0\x80";  // encoded UTF-16 surrogate
  EXPECT_FALSE(store.put_block({bad, 0, 0, 0}, "id", ""));
  EXPECT_FALSE(store.put_block({"w", 0, 0, 0}, surrogate, ""));
  EXPECT_FALSE(store.put_block({"w", 0, 0, 0}, "id", bad));
  EXPECT_EQ(store.count(), 1u);
  EXPECT_EQ(store.dirty_count(), 1u);
  EXPECT_EQ(store.get_block({"w", 0, 0, 0}), (VellicorBlockData{"w", 0, 0, 0, "old", "kept"}));
  // Non-ASCII text is fine, and so is an embedded NUL (U+0000).
  EXPECT_TRUE(store.put_block({"mundo_ñ", INT32_MIN, 0, INT32_MAX}, "piedra", std::string("a\0b", 3)));
  EXPECT_EQ(store.get_block_data({"mundo_ñ", INT32_MIN, 0, INT32_MAX}), std::string("a\0b", 3));
}

}  // namespace
}  // namespace vellicor
