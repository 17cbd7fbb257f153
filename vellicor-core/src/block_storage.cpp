#include "vellicor/block_storage.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "vellicor/sqlite_connection.h"

namespace vellicor {
namespace {

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS vellicor_blocks (\n"
    "                world TEXT NOT NULL,\n"
    "                x INTEGER NOT NULL,\n"
    "                y INTEGER NOT NULL,\n"
    "                z INTEGER NOT NULL,\n"
    "                id TEXT NOT NULL,\n"
    "                data TEXT,\n"
    "                PRIMARY KEY (world, x, y, z)\n"
    "            )";
constexpr const char* kSelectSql = "SELECT world, x, y, z, id, data FROM vellicor_blocks";
constexpr const char* kBeginSql = "BEGIN DEFERRED";
constexpr const char* kUpsertSql =
    "INSERT OR REPLACE INTO vellicor_blocks (world, x, y, z, id, data) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kDeleteSql =
    "DELETE FROM vellicor_blocks WHERE world = ?1 AND x = ?2 AND y = ?3 AND z = ?4";
constexpr const char* kCommitSql = "COMMIT";

DbResult failure(int error) noexcept { return DbResult{0, error}; }
DbResult success(std::size_t count) noexcept {
  return DbResult{static_cast<std::int64_t>(count), SQLITE_OK};
}

// SQLite needs a NUL-terminated name; a path with a NUL inside names nothing.
std::optional<std::string> path_argument(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

// Reads one column by its storage class, without conversion. A TEXT value
// whose bytes SQLite cannot hand over means memory is exhausted: the process
// ends, as it does for any allocation failure.
std::optional<std::string_view> text_column(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return std::nullopt;
  const unsigned char* bytes = sqlite3_column_text(row, column);
  if (bytes == nullptr) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(bytes),
                              static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
  if (!common::is_valid_utf8(text)) return std::nullopt;
  return text;
}

bool coordinate_column(sqlite3_stmt* row, int column, std::int32_t& out) {
  if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return false;
  const sqlite3_int64 value = sqlite3_column_int64(row, column);
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

// Reads a row into `record`; false for a row that does not qualify (the
// record is then left partly filled). `data` that is not valid UTF-8 text
// (NULL included) becomes "".
bool decode_row(sqlite3_stmt* row, VellicorBlockData& record) {
  const auto world = text_column(row, 0);
  if (!world || !coordinate_column(row, 1, record.x) || !coordinate_column(row, 2, record.y) ||
      !coordinate_column(row, 3, record.z)) {
    return false;
  }
  const auto id = text_column(row, 4);
  if (!id) return false;
  record.world.assign(*world);
  record.id.assign(*id);
  if (const auto data = text_column(row, 5)) record.data.assign(*data);
  return true;
}

// Records read by a load for one shard, in the order read, held until the
// whole table has been read. Kept in fixed-size chunks so that growing never
// moves the records already read.
class StagedRecords {
 public:
  void push(VellicorBlockData&& record) {
    if (chunks_.empty() || chunks_.back().size() == kChunk) {
      chunks_.emplace_back();
      chunks_.back().reserve(kChunk);
    }
    chunks_.back().push_back(std::move(record));
    ++size_;
  }
  std::size_t size() const noexcept { return size_; }

  // Hands the records, in order, to f(first, last) in runs of at most
  // `batch`, releasing each chunk once it is done.
  template <class F>
  void drain(std::size_t batch, F&& f) {
    for (auto& chunk : chunks_) {
      for (std::size_t i = 0; i < chunk.size(); i += batch) {
        f(chunk.begin() + static_cast<std::ptrdiff_t>(i),
          chunk.begin() + static_cast<std::ptrdiff_t>(std::min(chunk.size(), i + batch)));
      }
      std::vector<VellicorBlockData>().swap(chunk);
    }
    chunks_.clear();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kChunk = 1024;
  std::vector<std::vector<VellicorBlockData>> chunks_;
  std::size_t size_ = 0;
};

// Keys whose records a save copies together before writing their rows.
constexpr std::size_t kSaveWindow = 256;

// Rows stored per hold of a shard's lock: enough for the writes to overlap,
// few enough that a put into the shard waits a few microseconds at most.
constexpr std::size_t kLoadBatch = 16;

// Binds and executes the row of one key: the upsert of `record` when present,
// else the delete of the key's row.
int write_row(sqlite::Statement& upsert, sqlite::Statement& remove, const BlockKey& key,
              const VellicorBlockData* record) {
  sqlite::Statement& statement = record != nullptr ? upsert : remove;
  int rc = statement.bind_text(1, key.world);
  if (rc == SQLITE_OK) rc = statement.bind_int64(2, key.x);
  if (rc == SQLITE_OK) rc = statement.bind_int64(3, key.y);
  if (rc == SQLITE_OK) rc = statement.bind_int64(4, key.z);
  if (record != nullptr) {
    if (rc == SQLITE_OK) rc = statement.bind_text(5, record->id);
    if (rc == SQLITE_OK) rc = statement.bind_text(6, record->data);
  }
  if (rc != SQLITE_OK) return rc;
  rc = statement.step();
  statement.reset();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

void BlockStorageEngine::mark_dirty(const BlockKeyView& key) {
  const std::uint64_t stamp = change_clock_.fetch_add(1, std::memory_order_relaxed) + 1;
  dirty_keys.upsert(
      key, [&] { return BlockKey{std::string(key.world), key.x, key.y, key.z}; },
      [stamp](std::uint64_t& value, bool) { value = stamp; });
}

bool BlockStorageEngine::put_block(const BlockKeyView& key, std::string_view id,
                                   std::string_view data) {
  if (!common::is_valid_utf8(key.world) || !common::is_valid_utf8(id) ||
      !common::is_valid_utf8(data)) {
    return false;
  }
  // The record changes before the key is marked: a save that copied the
  // dirty list before the mark then either wrote this record or leaves the
  // key dirty (its stamp changed), never both missed.
  blocks.upsert(
      key, [&] { return BlockKey{std::string(key.world), key.x, key.y, key.z}; },
      [&](VellicorBlockData& record, bool inserted) {
        if (inserted) {
          record.world.assign(key.world);
          record.x = key.x;
          record.y = key.y;
          record.z = key.z;
        }
        record.id.assign(id);
        record.data.assign(data);
      });
  mark_dirty(key);
  return true;
}

bool BlockStorageEngine::remove_block(const BlockKeyView& key) {
  if (!blocks.remove(key)) return false;
  mark_dirty(key);
  return true;
}

std::optional<VellicorBlockData> BlockStorageEngine::get_block(const BlockKeyView& key) const {
  std::optional<VellicorBlockData> copy;
  blocks.read(key, [&](const VellicorBlockData& record) { copy = record; });
  return copy;
}

std::optional<std::string> BlockStorageEngine::get_block_id(const BlockKeyView& key) const {
  std::optional<std::string> copy;
  blocks.read(key, [&](const VellicorBlockData& record) { copy = record.id; });
  return copy;
}

std::optional<std::string> BlockStorageEngine::get_block_data(const BlockKeyView& key) const {
  std::optional<std::string> copy;
  blocks.read(key, [&](const VellicorBlockData& record) { copy = record.data; });
  return copy;
}

DbResult BlockStorageEngine::load_sqlite_db(std::string_view path) {
  if (!sqlite::library_usable()) return failure(SQLITE_MISUSE);
  const auto name = path_argument(path);
  if (!name) return failure(SQLITE_CANTOPEN);

  sqlite::Connection db;
  if (const int rc = db.open(name->c_str())) return failure(rc);
  if (const int rc = db.execute(kCreateSql)) return failure(rc);
  sqlite::Statement select;
  if (const int rc = select.prepare(db, kSelectSql)) return failure(rc);

  // Every qualifying row is decoded first and stored only once the select
  // has run to its end: a step that fails part-way (lock wait past the
  // timeout, damaged page, I/O error) must not leave half a file loaded.
  std::vector<StagedRecords> staged(blocks.shard_count());
  std::size_t loaded = 0;
  for (;;) {
    const int rc = select.step();
    if (rc == SQLITE_ROW) {
      VellicorBlockData record;
      if (decode_row(select.get(), record)) {
        const BlockKeyView key{record.world, record.x, record.y, record.z};
        staged[blocks.shard_index(key)].push(std::move(record));
        ++loaded;
      }
      continue;
    }
    select.reset();
    if (rc != SQLITE_DONE) return failure(rc);
    break;
  }
  select.finalize();
  db.close();

  // Each shard's table is sized once for the rows it receives (never beyond
  // the larger of what it holds and what arrives, so reloading a file that
  // is already in memory costs no memory), then filled in small batches.
  for (std::size_t shard = 0; shard < staged.size(); ++shard) {
    if (staged[shard].size() == 0) continue;
    blocks.reserve_shard(shard, staged[shard].size());
    staged[shard].drain(kLoadBatch, [&](auto first, auto last) {
      blocks.insert_or_replace_batch(
          shard, first, last,
          [](const VellicorBlockData& r) { return BlockKeyView{r.world, r.x, r.y, r.z}; },
          [](const VellicorBlockData& r) { return BlockKey{r.world, r.x, r.y, r.z}; });
    });
  }
  return success(loaded);
}

DbResult BlockStorageEngine::save_sqlite_db(std::string_view path) {
  if (!sqlite::library_usable()) return failure(SQLITE_MISUSE);

  struct DirtyEntry {
    BlockKey key;
    std::uint64_t stamp;
  };
  std::vector<DirtyEntry> list;
  dirty_keys.for_each([&](const BlockKey& key, std::uint64_t stamp) {
    list.push_back(DirtyEntry{key, stamp});
  });
  if (list.empty()) return success(0);
  // Written in the order of the table's primary key (SQLite compares text
  // bytewise, as std::string does), so that the inserts walk the key's
  // B-tree front to back instead of at random: the file ends the same.
  std::sort(list.begin(), list.end(), [](const DirtyEntry& a, const DirtyEntry& b) {
    return std::tie(a.key.world, a.key.x, a.key.y, a.key.z) <
           std::tie(b.key.world, b.key.x, b.key.y, b.key.z);
  });

  const auto name = path_argument(path);
  if (!name) return failure(SQLITE_CANTOPEN);
  sqlite::Connection db;
  if (const int rc = db.open(name->c_str())) return failure(rc);
  if (const int rc = db.execute(kBeginSql)) return failure(rc);

  int rc = SQLITE_OK;
  {
    sqlite::Statement upsert;
    sqlite::Statement remove;
    rc = upsert.prepare(db, kUpsertSql);
    if (rc == SQLITE_OK) rc = remove.prepare(db, kDeleteSql);
    if (rc != SQLITE_OK) {
      // Nothing may run on a statement that failed to compile: its handle is
      // NULL, and SQLite would answer with a misuse that hides this error.
      upsert.finalize();
      remove.finalize();
      db.rollback_if_open();
      return failure(rc);
    }

    // Records are copied out under their shards' read locks, which are
    // released before the rows are written: writing can wait up to the busy
    // timeout for the file, and puts into those shards must not wait with it.
    const auto copy_record = [&](const BlockKey& key, VellicorBlockData& out) {
      return blocks.read(view_of(key), [&](const VellicorBlockData& found) { out = found; });
    };
    // The file's write lock is taken by the first write, so the first record
    // is copied before this save holds it, and another save may commit a
    // newer row of that key in between. Once the lock is held, that key is
    // written again if its record has changed; every later record is copied
    // while the lock is held.
    VellicorBlockData first;
    const bool first_present = copy_record(list[0].key, first);
    rc = write_row(upsert, remove, list[0].key, first_present ? &first : nullptr);
    if (rc == SQLITE_OK) {
      VellicorBlockData again;
      const bool still_present = copy_record(list[0].key, again);
      if (still_present != first_present || (first_present && again != first)) {
        rc = write_row(upsert, remove, list[0].key, still_present ? &again : nullptr);
      }
    }
    // The rest in windows: the records of a window are copied together (see
    // read_many), then written one by one.
    std::vector<VellicorBlockData> records(std::min(kSaveWindow, list.size()));
    std::vector<char> present(records.size());
    for (std::size_t start = 1; rc == SQLITE_OK && start < list.size(); start += kSaveWindow) {
      const std::size_t n = std::min(kSaveWindow, list.size() - start);
      std::fill(present.begin(), present.end(), 0);
      blocks.read_many(
          n, [&](std::size_t i) { return view_of(list[start + i].key); },
          [&](std::size_t i, const VellicorBlockData& found) {
            records[i] = found;
            present[i] = 1;
          });
      for (std::size_t i = 0; rc == SQLITE_OK && i < n; ++i) {
        rc = write_row(upsert, remove, list[start + i].key, present[i] ? &records[i] : nullptr);
      }
    }
  }  // both statements are finalized here
  if (rc != SQLITE_OK) {
    db.rollback_if_open();
    return failure(rc);
  }
  rc = db.execute(kCommitSql);
  db.rollback_if_open();
  if (rc != SQLITE_OK) return failure(rc);
  db.close();

  // A key changed again while the save ran has a new stamp and stays dirty,
  // so the next save writes its newer record.
  for (const DirtyEntry& entry : list) {
    dirty_keys.remove_if(view_of(entry.key),
                         [&](std::uint64_t stamp) { return stamp == entry.stamp; });
  }
  return success(list.size());
}

}  // namespace vellicor
