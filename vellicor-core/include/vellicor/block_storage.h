// The in-memory block store: one record per block, keyed by world and
// coordinates, plus the set of keys whose database rows are out of date, and
// the moves of the store to and from an SQLite database file.
//
// Locks: only the per-shard locks of `blocks` and `dirty_keys`. No operation
// holds a lock of one map while taking one of the other, and none holds a
// shard lock while it waits for the database file.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vellicor/block_key.h"
#include "vellicor/sharded_map.h"

namespace vellicor {

// Outcome of a database operation: the number of rows loaded or keys
// written, or the SQLite (extended) result code of the step that failed.
struct DbResult {
  std::int64_t count = 0;
  int error = 0;  // SQLITE_OK on success

  bool ok() const noexcept { return error == 0; }
};

class BlockStorageEngine {
 public:
  using BlockMap = ShardedMap<BlockKey, VellicorBlockData, BlockKeyHash>;
  // Value: the change stamp of the key's latest change, so that a save can
  // tell whether the key was changed again while it was writing.
  using DirtyMap = ShardedMap<BlockKey, std::uint64_t, BlockKeyHash>;

  // An empty store; each map with the default shard count and its own seed.
  BlockStorageEngine() = default;
  // For tests: explicit shard count and seeds.
  BlockStorageEngine(std::size_t shard_count, std::uint64_t seed)
      : blocks(shard_count, seed), dirty_keys(shard_count, seed ^ kHashK3) {}

  // Number of blocks: one shared shard lock at a time, no allocation. Not a
  // snapshot: blocks inserted into an already counted shard are missed.
  std::uint64_t count() const { return blocks.count(); }

  // Number of keys whose rows the next save writes or deletes.
  std::uint64_t dirty_count() const { return dirty_keys.count(); }

  // Stores or replaces the block's record and marks its key dirty. False,
  // and nothing changed, when a text is not valid UTF-8.
  bool put_block(const BlockKeyView& key, std::string_view id, std::string_view data);

  // Removes the block's record and marks its key dirty, so that the next
  // save deletes its row. False, and nothing changed, when it was absent.
  bool remove_block(const BlockKeyView& key);

  // Copies of what the store holds for the key, or nullopt when absent.
  std::optional<VellicorBlockData> get_block(const BlockKeyView& key) const;
  std::optional<std::string> get_block_id(const BlockKeyView& key) const;
  std::optional<std::string> get_block_data(const BlockKeyView& key) const;

  // Opens (or creates) the database at `path`, creates the table if missing
  // and stores a record for every qualifying row, replacing records of the
  // same keys. All or nothing: the rows reach `blocks` only after the whole
  // table was read, so a failure at any step leaves the store unchanged.
  // Rows are then stored a few at a time per hold of a shard's exclusive
  // lock. `dirty_keys` is not touched.
  DbResult load_sqlite_db(std::string_view path);

  // Writes, in one transaction, the row of every dirty key from its current
  // record (or deletes the row of a key no longer in `blocks`), in primary
  // key order. Records are copied out under shard read locks that are
  // released before the rows are written. After the
  // commit a key leaves `dirty_keys` only if it was not changed again while
  // the save ran. With nothing dirty it returns 0 and touches no file; on
  // failure the transaction is rolled back and `dirty_keys` is unchanged.
  DbResult save_sqlite_db(std::string_view path);

  BlockMap blocks;
  DirtyMap dirty_keys;

 private:
  void mark_dirty(const BlockKeyView& key);

  // Source of change stamps: every change of every key gets a new one, so a
  // stamp once replaced never comes back.
  std::atomic<std::uint64_t> change_clock_{0};
};

}  // namespace vellicor
