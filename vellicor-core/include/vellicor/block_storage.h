// The in-memory block store: one record per block, keyed by world and
// coordinates, plus the set of keys whose database rows are out of date, and
// the moves of the store to and from an SQLite database file.
//
// Block operations live in block_storage.cpp, the load in block_load.cpp,
// the save in block_save.cpp.
//
// Memory: a block is one 32-byte entry of a flat table (block_record.h);
// world names and block ids are interned once per store.
//
// Locks: the per-shard locks of `blocks_` and `dirty_keys_`, and the
// interner's. A put or remove marks its key dirty while it still holds the
// block's shard lock, so a dirty-key shard lock may be taken inside a
// blocks shard lock, never the other way round. No shard lock is held while
// the database file is read or waited for.
#pragma once

#include <atomic>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/mutex.h"
#include "vellicor/block_key.h"
#include "vellicor/block_record.h"
#include "vellicor/sharded_map.h"
#include "vellicor/string_interner.h"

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
  using BlockMap = ShardedMap<StoredKey, BlockValue, StoredKeyHash>;
  // Value: the change stamp of the key's latest change, so that a save can
  // tell whether the key was changed again while it was writing, and a load
  // whether it was changed after the load began.
  using DirtyMap = ShardedMap<StoredKey, std::uint64_t, StoredKeyHash>;

  // An empty store; each map with the default shard count and its own seed.
  BlockStorageEngine();
  // For tests: explicit shard count and seeds.
  BlockStorageEngine(std::size_t shard_count, std::uint64_t seed);
  BlockStorageEngine(const BlockStorageEngine&) = delete;
  BlockStorageEngine& operator=(const BlockStorageEngine&) = delete;

  // ---- block operations (block_storage.cpp) ----

  // Number of blocks: one shared shard lock at a time, no allocation. Not a
  // snapshot: blocks inserted into an already counted shard are missed. The
  // machine ticker counts the machines with it.
  std::uint64_t count() const { return blocks_.count(); }

  // Number of keys whose rows the next save writes or deletes.
  std::uint64_t dirty_count() const { return dirty_keys_.count(); }

  // Stores or replaces the block's record and marks its key dirty. False,
  // and nothing changed, when a text is not valid UTF-8 or any of world, id
  // and data is longer than 4 GiB - 1 bytes (checked before any byte is read).
  bool put_block(const BlockKeyView& key, std::string_view id, std::string_view data);

  // Removes the block's record and marks its key dirty, so that the next
  // save deletes its row. False, and nothing changed, when it was absent.
  bool remove_block(const BlockKeyView& key);

  // Copies of what the store holds for the key, or nullopt when absent.
  std::optional<VellicorBlockData> get_block(const BlockKeyView& key) const;
  std::optional<std::string> get_block_id(const BlockKeyView& key) const;
  std::optional<std::string> get_block_data(const BlockKeyView& key) const;

  // Shard layout, for memory accounting in benchmarks.
  std::size_t shard_count() const noexcept { return blocks_.shard_count(); }
  std::size_t shard_capacity(std::size_t shard) const { return blocks_.shard_capacity(shard); }

  // ---- load (block_load.cpp) ----

  // Opens (or creates) the database at `path`, creates the table if missing
  // and stores a record for every qualifying row, replacing records of the
  // same keys. All or nothing: the rows are built into private tables while
  // the file is read and reach the store only after the whole table was
  // read, so a failure at any step leaves the store unchanged. A key put or
  // removed after the load began keeps that change: the file's row for it
  // is dropped. `dirty_keys` is not touched. May use one helper thread,
  // joined before it returns; works without one.
  DbResult load_sqlite_db(std::string_view path);

  // For tests: false makes loads run on the calling thread alone, as they
  // do when no helper thread can be started.
  void allow_load_helper_thread(bool allowed) noexcept { load_helper_allowed_.store(allowed); }

  // A load of a file of at least this many bytes first counts the table's
  // rows, to size its tables once instead of growing them step by step.
  static constexpr std::uint64_t kDefaultSizeLoadsFrom = std::uint64_t{32} << 20;
  // For tests: the file size from which loads count first (0: always).
  void size_loads_from(std::uint64_t file_bytes) noexcept { size_loads_from_.store(file_bytes); }

  // ---- save (block_save.cpp) ----

  // Writes, in one transaction, the row of every dirty key from its current
  // record (or deletes the row of a key no longer in `blocks`), in primary
  // key order. Records are copied out under shard read locks that are
  // released before the rows are written. After the commit a key leaves
  // `dirty_keys` only if it was not changed again while the save ran, and
  // not after a load that is still running began. With nothing dirty it
  // returns 0 and touches no file; on failure the transaction is rolled
  // back and `dirty_keys` is unchanged.
  DbResult save_sqlite_db(std::string_view path);

 private:
  class Loader;

  // Interned number of a world or id that put_block or a load stored.
  std::uint32_t world_number(std::string_view world) const { return texts_.find(world); }
  // The key in stored form; nullopt when its world was never stored.
  std::optional<StoredKey> stored_key(const BlockKeyView& key) const;
  VellicorBlockData record_of(const StoredKey& key, const BlockValue& value) const;

  // Under the lock of the key's blocks shard `shard`: takes a new change
  // stamp and records it for the key in `dirty_keys_` and for the shard.
  void mark_dirty_locked(const StoredKey& key, std::size_t shard);
  // Stamp of the latest change of a blocks shard; read under its lock.
  std::uint64_t shard_changed_locked(std::size_t shard) const noexcept {
    return shard_changed_[shard].load(std::memory_order_relaxed);
  }
  // True when the key (of blocks shard `shard`) changed after the change
  // stamp `since` was current. Called with that shard's lock held.
  bool changed_since_locked(const StoredKey& key, std::size_t shard, std::uint64_t since) const;

  // Loads in progress register the stamp current when they began; a save
  // keeps dirty the keys changed after the oldest of them.
  std::uint64_t begin_load();
  void end_load(std::uint64_t start);
  std::uint64_t oldest_running_load() const;

  StringInterner texts_;
  BlockMap blocks_;
  DirtyMap dirty_keys_;

  // Source of change stamps: every change of every key gets a new one, so a
  // stamp once replaced never comes back.
  std::atomic<std::uint64_t> change_clock_{0};
  // Per blocks shard, the stamp of its latest change: a load that finds its
  // shard unchanged since it began needs no per-key check. Written and read
  // under the shard's lock (atomic only so that the type says so).
  std::unique_ptr<std::atomic<std::uint64_t>[]> shard_changed_;

  mutable common::Mutex loads_mutex_;
  std::vector<std::uint64_t> load_starts_ GUARDED_BY(loads_mutex_);
  std::atomic<bool> load_helper_allowed_{true};
  std::atomic<std::uint64_t> size_loads_from_{kDefaultSizeLoadsFrom};
};

}  // namespace vellicor
