// The in-memory block store: one record per block, keyed by world and
// coordinates, plus the set of keys whose database rows are out of date, and
// the moves of the store to and from an SQLite database file.
//
// Block operations live in block_storage.cpp, the load in block_load.cpp,
// the save in block_save.cpp.
//
// Memory: a block is one 32-byte entry of a flat table (block_record.h);
// world names and block ids are interned once per store and never freed
// (string_interner.h).
//
// Locks: the per-shard locks of `blocks_` and `dirty_keys_`, the interner's,
// and `loads_mutex_`. A put or remove marks its key dirty while it still
// holds the block's shard lock, so a dirty-key shard lock may be taken
// inside a blocks shard lock, never the other way round; `loads_mutex_` is
// taken alone. No shard lock is held while the database file is read or
// waited for.
//
// The rules that keep the store, its marks and the file in line. Code that
// relies on one names it by number.
//
//  1. Stamps. Every put or remove takes a new stamp from `change_clock_`
//     (increasing, never reused) and, in the one hold of the key's blocks
//     shard lock in which it changes the record, stores that stamp as the
//     key's dirty stamp and as the shard's change stamp. So under a blocks
//     shard lock, a shard change stamp no later than S means no key of the
//     shard was put or removed after S.
//  2. Marks. A key is in `dirty_keys_` from its first change until a save
//     unmarks it under rule 5. Loads never touch `dirty_keys_`.
//  3. Load start. A load takes its start mark (the current stamp) and
//     registers as running in `loads_` when it is called, before it opens
//     the file or waits for it, and deregisters after its rows have reached
//     the store (or it failed). From the caller's side, a load begins when
//     it is called.
//  4. Load commit. A load moves the file's row of a key into the store only
//     in a hold of the key's blocks shard lock in which it finds no stamp of
//     that key later than its start mark (the shard's change stamp first,
//     rule 1, then the key's dirty stamp). A put or remove made after the
//     load was called therefore keeps its change; rule 5 keeps the stamp
//     there until the load is done.
//  5. Unmarking. A save unmarks a key only when (a) the key's dirty stamp is
//     still the one the save listed, so the record the save copied is still
//     the store's, and (b) no load ran at any moment between the save's
//     listing of the keys and its unmarking (none running at the listing,
//     none begun since). (b) keeps the stamp a running load needs (rule 4),
//     and keeps marked a key whose record a load replaced after the save
//     copied it: after both calls return, the next save writes what the
//     store holds.
//  6. A save's first key. A save copies records while it holds the file's
//     write lock, except its first key, copied before its first write takes
//     the lock; once the lock is held it copies that key again and rewrites
//     its row if the record changed. So no row a save commits is older than
//     a row another save committed before it.
//
// Consequence: once no call runs, a save writes every key whose record
// may differ from the file's row, and the file then holds what the store
// holds (as long as only this store writes the file).
#pragma once

#include <atomic>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/mutex.h"
#include "vellicor/block_key.h"
#include "vellicor/block_record.h"
#include "vellicor/block_store_test_options.h"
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
  // Value: the stamp of the key's latest change (rule 1), so that a save can
  // tell whether the key was changed again while it was writing, and a load
  // whether it was changed after the load began.
  using DirtyMap = ShardedMap<StoredKey, std::uint64_t, StoredKeyHash>;

  // An empty store; each map with the default shard count and its own seed.
  BlockStorageEngine();
  // For tests and benchmarks: explicit shard count and seeds, and the knobs
  // of block_store_test_options.h.
  BlockStorageEngine(std::size_t shard_count, std::uint64_t seed,
                     BlockStoreTestOptions options = {});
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
  // and nothing changed, when a text is not valid UTF-8, world or id holds a
  // NUL byte (no C string could name it, and a load skips such rows), or any
  // of world, id and data is longer than 4 GiB - 1 bytes (checked before any
  // byte is read). Data may hold NUL bytes.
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
  // removed after the call began (rule 3), while the load waits for the
  // file included, keeps that change: the file's row for it is dropped
  // (rule 4). `dirty_keys` is not touched. A row qualifies when its world
  // and id are key texts (is_key_text) and its coordinates int32 integers.
  // Counts the qualifying rows read: a later row of a key counts as well as
  // the one it replaced, and a row dropped for a change made meanwhile
  // counts too. May use one helper thread (there for speed alone), joined
  // before it returns; works without one.
  DbResult load_sqlite_db(std::string_view path);

  // A load hands rows from the reading to the building side in batches of
  // at most 1,024 rows that stop growing once their texts reach this many
  // bytes: whatever the rows' size, its four batches in flight hold at most
  // four times this plus one row each.
  static constexpr std::size_t kLoadBatchBytes = std::size_t{256} << 10;

  // ---- save (block_save.cpp) ----

  // Writes, in one transaction, the row of every dirty key from its current
  // record (or deletes the row of a key no longer in `blocks`), in primary
  // key order. Records are copied out under shard read locks that are
  // released before the rows are written. After the commit a key leaves
  // `dirty_keys` only under rule 5: not when it was changed again while the
  // save ran, and no key at all when a load ran at any moment of the save.
  // With nothing dirty it returns 0 and touches no file; on failure the
  // transaction is rolled back and `dirty_keys` is unchanged.
  DbResult save_sqlite_db(std::string_view path);

 private:
  class Loader;

  // Interned number of a world or id that put_block or a load stored.
  std::uint32_t world_number(std::string_view world) const { return texts_.find(world); }
  // The key in stored form; nullopt when its world was never stored.
  std::optional<StoredKey> stored_key(const BlockKeyView& key) const;

  // Under the lock of the key's blocks shard `shard`: takes a new change
  // stamp and records it for the key in `dirty_keys_` and for the shard
  // (rule 1).
  void mark_dirty_locked(const StoredKey& key, std::size_t shard);
  // Stamp of the latest change of a blocks shard; read under its lock.
  std::uint64_t shard_changed_locked(std::size_t shard) const noexcept {
    return shard_changed_[shard].load(std::memory_order_relaxed);
  }
  // True when the key (of blocks shard `shard`) changed after the change
  // stamp `since` was current. Called with that shard's lock held (rule 4).
  bool changed_since_locked(const StoredKey& key, std::size_t shard, std::uint64_t since) const;

  // The registry of loads (rules 3 and 5).
  struct LoadCounts {
    std::uint64_t begun = 0;    // loads ever begun
    std::uint64_t running = 0;  // loads begun and not yet ended
  };
  // Registers a load and returns its start mark, the current stamp.
  std::uint64_t begin_load();
  void end_load();
  LoadCounts load_counts() const;

  // Runs the test hook, if any, at a named step.
  void step(PersistStep at, std::uint64_t detail = 0) const {
    if (options_.on_step) options_.on_step(at, detail);
  }

  const BlockStoreTestOptions options_;
  StringInterner texts_;
  BlockMap blocks_;
  DirtyMap dirty_keys_;

  // Source of change stamps: every change of every key gets a new one, so a
  // stamp once replaced never comes back (rule 1).
  std::atomic<std::uint64_t> change_clock_{0};
  // Per blocks shard, the stamp of its latest change: a load that finds its
  // shard unchanged since it began needs no per-key check. Written and read
  // under the shard's lock (atomic only so that the type says so).
  std::unique_ptr<std::atomic<std::uint64_t>[]> shard_changed_;

  mutable common::Mutex loads_mutex_;
  LoadCounts loads_ GUARDED_BY(loads_mutex_);
};

}  // namespace vellicor
