// Loading the store from an SQLite file.
//
// The calling thread steps the SELECT and copies each row's raw values into
// a batch; a helper thread (when one can be started) checks the texts,
// interns world and id and builds the blocks into private tables, one per
// shard of the store, while the next rows are read. Only when the SELECT has
// run to its end do the private tables reach the store: a shard that is
// still empty takes its private table whole (a pointer swap), any other
// shard gets the entries merged in, a few per hold of its lock. A step that
// fails drops the private tables, and the store never saw a row.
//
// The helper is kept off the reader's CPU (see vellicor/cpu_apart.h). Without a
// helper thread (none can be started, or the caller may use one CPU only)
// the calling thread does both jobs, batch by batch.
// Either way no lock of the store is held while SQLite reads the file.
//
// For speed alone, and removable without touching a rule of the store
// (block_storage.h): the helper thread and its placement, the count that
// sizes the private tables first (rows_to_expect), the prefetching in
// build(), and the pointer swap of a shard that is still empty (merging
// gives the same store). What the rules need is the start mark taken first,
// the check under the shard lock in commit() and merge(), and nothing
// reaching the store before the last row was read.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "block_sql.h"
#include "common/flat_table.h"
#include "common/mutex.h"
#include "common/utf8.h"
#include "vellicor/block_storage.h"
#include "vellicor/cpu_apart.h"

namespace vellicor {
namespace {

using block_sql::failure;
using block_sql::success;

// The raw values of one row whose key columns have the right storage
// classes; its texts are in the batch's byte buffer, world, id, data.
struct RawRow {
  std::int32_t x, y, z;
  std::uint32_t world_size, id_size, data_size;
  std::size_t offset;
};

struct RowBatch {
  std::vector<RawRow> rows;
  std::string bytes;

  void clear() noexcept {
    rows.clear();
    bytes.clear();
  }
};

// Rows per batch: large enough that handing a batch over costs nothing
// per row, small enough that the batches in flight stay a few hundred KiB.
// A batch is also full once its texts reach kLoadBatchBytes, so that rows
// of large data (up to SQLite's 1 GB limit per value) cannot make the
// batches in flight hold 1,024 of them each: then they hold at most
// kBatchesInFlight * (kLoadBatchBytes + one row).
constexpr std::size_t kBatchRows = 1024;
constexpr std::size_t kBatchesInFlight = 4;
// Entries merged into a shared shard per hold of its lock.
constexpr std::size_t kMergeRun = 64;

// The column as text when SQLite stores it as TEXT, without conversion.
// SQLite failing to hand over the bytes of a TEXT value means memory is
// exhausted: the process ends, as it does for any allocation failure.
bool text_column(sqlite3_stmt* row, int column, std::string_view& out) {
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return false;
  const unsigned char* bytes = sqlite3_column_text(row, column);
  if (bytes == nullptr) std::abort();
  out = {reinterpret_cast<const char*>(bytes),
         static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
  return true;
}

bool coordinate_column(sqlite3_stmt* row, int column, std::int32_t& out) {
  if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return false;
  const sqlite3_int64 value = sqlite3_column_int64(row, column);
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

// Appends the row's raw values to the batch; false for a row whose key
// columns or id have the wrong storage class (the UTF-8 checks come later).
bool read_row(sqlite3_stmt* row, RowBatch& batch) {
  RawRow raw;
  std::string_view world, id, data;
  if (!text_column(row, 0, world) || !coordinate_column(row, 1, raw.x) ||
      !coordinate_column(row, 2, raw.y) || !coordinate_column(row, 3, raw.z) ||
      !text_column(row, 4, id)) {
    return false;
  }
  if (!text_column(row, 5, data)) data = {};  // NULL, BLOB or a number: no data
  raw.world_size = static_cast<std::uint32_t>(world.size());
  raw.id_size = static_cast<std::uint32_t>(id.size());
  raw.data_size = static_cast<std::uint32_t>(data.size());
  raw.offset = batch.bytes.size();
  batch.bytes.append(world).append(id).append(data);
  batch.rows.push_back(raw);
  return true;
}

// Batches passed from the reading thread to the building one, and back
// empty. The reader blocks when all batches are full, the builder when
// none is.
class BatchQueue {
 public:
  BatchQueue() : batches_(kBatchesInFlight) {
    for (RowBatch& batch : batches_) empty_.push_back(&batch);
  }

  RowBatch* take_empty() {
    common::MutexLock lock(mutex_);
    while (empty_.empty() && !stopped_) changed_.wait(mutex_);
    if (stopped_) return nullptr;
    RowBatch* batch = empty_.back();
    empty_.pop_back();
    return batch;
  }
  void give_full(RowBatch* batch) {
    {
      common::MutexLock lock(mutex_);
      full_.push_back(batch);
    }
    changed_.notify_all();
  }
  // The next full batch in reading order; nullptr once the reader finished
  // and every batch was taken, or when stopped.
  RowBatch* take_full() {
    common::MutexLock lock(mutex_);
    while (next_full_ == full_.size() && !finished_ && !stopped_) changed_.wait(mutex_);
    if (stopped_ || next_full_ == full_.size()) return nullptr;
    RowBatch* batch = full_[next_full_++];
    if (next_full_ == full_.size()) {
      full_.clear();
      next_full_ = 0;
    }
    return batch;
  }
  void give_empty(RowBatch* batch) {
    batch->clear();
    {
      common::MutexLock lock(mutex_);
      empty_.push_back(batch);
    }
    changed_.notify_all();
  }
  // The reader has handed over its last batch.
  void finish() {
    {
      common::MutexLock lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }
  // Either side gives up; the other returns from its next wait.
  void stop() {
    {
      common::MutexLock lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  // The waits are written as loops in the locked scope, rather than as
  // wait(lock, predicate), so that the analysis sees the fields they test
  // read under mutex_; the _any variable waits on the annotated lock (a
  // wait per batch of rows, not per row).
  common::Mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<RowBatch> batches_;  // fixed at construction
  std::vector<RowBatch*> empty_ GUARDED_BY(mutex_);
  std::vector<RowBatch*> full_ GUARDED_BY(mutex_);
  std::size_t next_full_ GUARDED_BY(mutex_) = 0;
  bool finished_ GUARDED_BY(mutex_) = false;
  bool stopped_ GUARDED_BY(mutex_) = false;
};

// The single integer a statement returns; nullopt when it fails.
std::optional<std::int64_t> single_integer(const sqlite::Connection& db, const char* sql) {
  sqlite::Statement statement;
  if (statement.prepare(db, sql) != SQLITE_OK || statement.step() != SQLITE_ROW)
    return std::nullopt;
  return sqlite3_column_int64(statement.get(), 0);
}

// The rows of the block table when the file holds at least `from` bytes,
// else nullopt. Counting walks the key index, a few per cent of reading the
// table; the private tables then take their full size at once, where
// growing them by half at a time would copy each into fresh memory again
// and again: for a large file that costs more than the count.
std::optional<std::int64_t> rows_to_expect(const sqlite::Connection& db, std::uint64_t from) {
  if (from > 0) {
    const auto pages = single_integer(db, block_sql::kPageCountSql);
    const auto page_size = single_integer(db, block_sql::kPageSizeSql);
    if (!pages || !page_size ||
        static_cast<std::uint64_t>(*pages) * static_cast<std::uint64_t>(*page_size) < from) {
      return std::nullopt;
    }
  }
  return single_integer(db, block_sql::kCountSql);  // a failing count only means no sizing
}

// Interned numbers of the texts a load has met, so that each row costs a
// hash of its world and id and no lock: a load meets a handful of worlds
// and a few hundred ids. Only valid UTF-8 texts get here.
class LocalTexts {
 public:
  explicit LocalTexts(StringInterner& texts) : texts_(texts), known_(Hash{&texts}) {}

  // The text's number; kAbsent when it is not a key text (valid UTF-8
  // without a NUL byte, as put_block requires: no C string names more).
  std::uint32_t number(std::string_view text) {
    const std::uint64_t h = texts_.hash(text);
    if (const auto* entry = known_.find(text, h)) return entry->value;
    if (!is_key_text(text)) return StringInterner::kAbsent;
    const std::uint32_t n = texts_.intern(text);
    const std::string_view stored = texts_.text(n);  // lives as long as the interner
    known_.find_or_insert(stored, h, [&] { return Table::Entry{stored, n}; });
    return n;
  }

 private:
  struct Hash {
    const StringInterner* texts;
    std::uint64_t operator()(std::string_view text) const noexcept { return texts->hash(text); }
  };
  using Table = common::FlatTable<std::string_view, std::uint32_t, Hash>;
  StringInterner& texts_;
  Table known_;
};

}  // namespace

class BlockStorageEngine::Loader {
 public:
  explicit Loader(BlockStorageEngine& store) : store_(store), local_texts_(store.texts_) {
    tables_.reserve(store.blocks_.shard_count());
    for (std::size_t i = 0; i < store.blocks_.shard_count(); ++i) {
      tables_.push_back(std::make_unique<BlockMap::Table>(store.blocks_.hasher()));
    }
  }

  // Sizes the private tables for `rows` rows spread over them by hash, with
  // room for the spread's usual deviation so that a table rarely grows.
  void expect_rows(std::int64_t rows) {
    if (rows <= 0) return;
    const double per_table = static_cast<double>(rows) / static_cast<double>(tables_.size());
    const auto room = static_cast<std::size_t>(per_table + 4 * std::sqrt(per_table) + 16);
    for (auto& table : tables_) table->reserve(room);
  }

  // Builds the blocks of one batch into the private tables; the checks of
  // the texts are those of put_block: world and id valid UTF-8 without a NUL
  // byte or the row is skipped, data valid UTF-8 or "".
  void build(const RowBatch& batch) {
    const BlockMap& blocks = store_.blocks_;
    // First every row is checked and made into its block, then the blocks
    // are inserted with the table slots of later ones prefetched: a large
    // table is far bigger than the caches, and each insert would otherwise
    // wait for its own two cache misses.
    pending_.clear();
    for (const RawRow& raw : batch.rows) {
      const char* bytes = batch.bytes.data() + raw.offset;
      const std::uint32_t world = local_texts_.number({bytes, raw.world_size});
      if (world == StringInterner::kAbsent) continue;
      const std::uint32_t id = local_texts_.number({bytes + raw.world_size, raw.id_size});
      if (id == StringInterner::kAbsent) continue;
      std::string_view data(bytes + raw.world_size + raw.id_size, raw.data_size);
      if (!common::is_valid_utf8(data)) data = {};
      const StoredKey key{world, raw.x, raw.y, raw.z};
      const std::uint64_t hash = blocks.hasher()(key);
      pending_.push_back(Pending{hash, BlockMap::Table::Entry{key, BlockValue(id, data)}});
    }
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (i + kAhead < pending_.size()) {
        const std::uint64_t later = pending_[i + kAhead].hash;
        tables_[blocks.shard_of_hash(later)]->prefetch(later);
      }
      Pending& p = pending_[i];
      BlockMap::Table& table = *tables_[blocks.shard_of_hash(p.hash)];
      auto [entry, inserted] =
          table.find_or_insert(p.entry.key, p.hash, [&] { return std::move(p.entry); });
      if (!inserted) entry->value = std::move(p.entry.value);  // a later row of the same key wins
    }
    rows_ += pending_.size();
    pending_.clear();
  }

  std::size_t rows() const noexcept { return rows_; }

  // Moves the built blocks into the store (rule 4). A key changed (put or
  // removed) after the change stamp `start` was current keeps its change.
  void commit(std::uint64_t start) {
    BlockMap& blocks = store_.blocks_;
    for (std::size_t shard = 0; shard < tables_.size(); ++shard) {
      BlockMap::Table& mine = *tables_[shard];
      if (mine.size() == 0) continue;
      const bool swapped = blocks.with_shard(shard, [&](BlockMap::Table& shared) {
        if (shared.size() != 0 || store_.shard_changed_locked(shard) > start) return false;
        // No key of this shard changed since the start (rule 1): nothing to keep.
        shared.swap(mine);
        return true;
      });
      if (!swapped) merge(shard, start);
      tables_[shard].reset();  // what is left: the empty table, or values that lost
    }
  }

 private:
  void merge(std::size_t shard, std::uint64_t start) {
    BlockMap& blocks = store_.blocks_;
    BlockMap::Table& mine = *tables_[shard];
    // The private table is not changed while its values are moved out, so
    // the addresses of its keys and values stay put.
    std::vector<std::pair<const StoredKey*, BlockValue*>> entries;
    entries.reserve(mine.size());
    mine.for_each(
        [&](const StoredKey& key, BlockValue& value) { entries.emplace_back(&key, &value); });
    // Sized once for what arrives, never beyond the larger of what the shard
    // holds and what arrives: reloading a file already in memory costs no
    // memory.
    blocks.with_shard(shard, [&](BlockMap::Table& shared) {
      shared.reserve(std::max(shared.size(), entries.size()));
    });
    for (std::size_t begin = 0; begin < entries.size(); begin += kMergeRun) {
      const std::size_t end = std::min(entries.size(), begin + kMergeRun);
      blocks.with_shard(shard, [&](BlockMap::Table& shared) {
        for (std::size_t i = begin; i < end; ++i) {
          const StoredKey& key = *entries[i].first;
          BlockValue& value = *entries[i].second;
          if (store_.changed_since_locked(key, shard, start)) continue;  // rule 4
          auto [entry, inserted] = shared.find_or_insert(key, blocks.hasher()(key), [&] {
            return BlockMap::Table::Entry{key, std::move(value)};
          });
          if (!inserted) entry->value = std::move(value);
        }
      });
    }
  }

  struct Pending {
    std::uint64_t hash;
    BlockMap::Table::Entry entry;
  };

  BlockStorageEngine& store_;
  LocalTexts local_texts_;
  std::vector<Pending> pending_;  // the blocks of the batch being built
  std::vector<std::unique_ptr<BlockMap::Table>> tables_;
  std::size_t rows_ = 0;
};

DbResult BlockStorageEngine::load_sqlite_db(std::string_view path) {
  if (!sqlite::library_usable()) return failure(SQLITE_MISUSE);
  const auto name = block_sql::path_argument(path);
  if (!name) return failure(SQLITE_CANTOPEN);

  // Registered and marked before the file is opened or waited for (rule 3):
  // a change made while the load waits for another process's lock is a
  // change made after the load began, and keeps its value.
  struct LoadScope {
    BlockStorageEngine& store;
    std::uint64_t start = store.begin_load();
    ~LoadScope() { store.end_load(); }
  } scope{*this};
  step(PersistStep::kLoadBegun);

  sqlite::Connection db;
  if (const int rc = db.open(name->c_str())) return failure(rc);
  if (const int rc = db.execute(block_sql::kCreateSql)) return failure(rc);
  // The scan reads each page once, in order: a small page cache serves it as
  // well as the default 2 MB and spares a fresh process the memory. Failing,
  // it leaves the default.
  (void)db.execute(block_sql::kLoadCacheSql);
  sqlite::Statement select;
  if (const int rc = select.prepare(db, block_sql::kSelectSql)) return failure(rc);

  Loader loader(*this);
  if (const auto rows = rows_to_expect(db, options_.size_loads_from)) loader.expect_rows(*rows);
  BatchQueue queue;

  CpuApart apart;
  apart.note_reader_cpu();
  std::thread builder;
  if (options_.load_helper_thread && apart.room_for_helper()) {
    try {
      builder = std::thread([&] {
        apart.keep_helper_apart();
        while (RowBatch* batch = queue.take_full()) {
          loader.build(*batch);
          queue.give_empty(batch);
          apart.keep_helper_apart();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: this thread builds each batch itself.
    }
  }
  const bool helped = builder.joinable();

  int rc;
  RowBatch* batch = queue.take_empty();
  for (;;) {
    rc = select.step();
    if (rc == SQLITE_ROW) {
      if (read_row(select.get(), *batch) &&
          (batch->rows.size() == kBatchRows || batch->bytes.size() >= kLoadBatchBytes)) {
        step(PersistStep::kLoadBatchRead, batch->bytes.size());
        if (helped) {
          apart.note_reader_cpu();
          queue.give_full(batch);
          batch = queue.take_empty();
        } else {
          loader.build(*batch);
          batch->clear();
        }
      }
      continue;
    }
    select.reset();
    break;
  }
  if (rc == SQLITE_DONE) {
    step(PersistStep::kLoadBatchRead, batch->bytes.size());
    if (helped) {
      queue.give_full(batch);
      queue.finish();
    } else {
      loader.build(*batch);
    }
  } else {
    queue.stop();
  }
  if (helped) builder.join();
  select.finalize();
  db.close();
  // A step that failed part-way (lock wait past the timeout, damaged page,
  // I/O error) drops everything read: the store must not hold half a file.
  if (rc != SQLITE_DONE) return failure(rc);

  step(PersistStep::kLoadRead);
  loader.commit(scope.start);
  return success(loader.rows());
}

}  // namespace vellicor
