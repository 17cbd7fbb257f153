// Saving the dirty keys of the store to an SQLite file.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "block_sql.h"
#include "vellicor/block_storage.h"

namespace vellicor {
namespace {

using block_sql::failure;
using block_sql::success;

// Keys whose records a save copies together before writing their rows.
constexpr std::size_t kSaveWindow = 256;

// What a save writes for a present key, copied out of the store.
struct RowCopy {
  std::uint32_t id = 0;
  std::string data;

  friend bool operator==(const RowCopy&, const RowCopy&) = default;
};

// Binds and executes the row of one key: the upsert of `row` when present,
// else the delete of the key's row.
int write_row(sqlite::Statement& upsert, sqlite::Statement& remove, std::string_view world,
              const StoredKey& key, std::string_view id, const RowCopy* row) {
  sqlite::Statement& statement = row != nullptr ? upsert : remove;
  int rc = statement.bind_text(1, world);
  if (rc == SQLITE_OK) rc = statement.bind_int64(2, key.x);
  if (rc == SQLITE_OK) rc = statement.bind_int64(3, key.y);
  if (rc == SQLITE_OK) rc = statement.bind_int64(4, key.z);
  if (row != nullptr) {
    if (rc == SQLITE_OK) rc = statement.bind_text(5, id);
    if (rc == SQLITE_OK) rc = statement.bind_text(6, row->data);
  }
  if (rc != SQLITE_OK) return rc;
  rc = statement.step();
  statement.reset();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

DbResult BlockStorageEngine::save_sqlite_db(std::string_view path) {
  if (!sqlite::library_usable()) return failure(SQLITE_MISUSE);

  struct DirtyEntry {
    StoredKey key;
    std::uint64_t stamp;
  };
  // Loads seen before the keys are listed, and so before any record is
  // copied (rule 5 b).
  const LoadCounts loads_at_listing = load_counts();
  std::vector<DirtyEntry> list;
  dirty_keys_.for_each([&](const StoredKey& key, std::uint64_t stamp) {
    list.push_back(DirtyEntry{key, stamp});
  });
  if (list.empty()) return success(0);
  // Written in the order of the table's primary key (SQLite compares text
  // bytewise, as string_view does), so that the inserts walk the key's
  // B-tree front to back instead of at random: the file ends the same.
  std::sort(list.begin(), list.end(), [this](const DirtyEntry& a, const DirtyEntry& b) {
    return std::tuple(texts_.text(a.key.world), a.key.x, a.key.y, a.key.z) <
           std::tuple(texts_.text(b.key.world), b.key.x, b.key.y, b.key.z);
  });

  step(PersistStep::kSaveListed);

  const auto name = block_sql::path_argument(path);
  if (!name) return failure(SQLITE_CANTOPEN);
  sqlite::Connection db;
  if (const int rc = db.open(name->c_str())) return failure(rc);
  if (const int rc = db.execute(block_sql::kBeginSql)) return failure(rc);

  int rc = SQLITE_OK;
  {
    sqlite::Statement upsert;
    sqlite::Statement remove;
    rc = upsert.prepare(db, block_sql::kUpsertSql);
    if (rc == SQLITE_OK) rc = remove.prepare(db, block_sql::kDeleteSql);
    if (rc != SQLITE_OK) {
      // Nothing may run on a statement that failed to compile: its handle is
      // NULL, and SQLite would answer with a misuse that hides this error.
      upsert.finalize();
      remove.finalize();
      db.rollback_if_open();
      return failure(rc);
    }
    const auto write = [&](const StoredKey& key, const RowCopy* row) {
      return write_row(upsert, remove, texts_.text(key.world), key,
                       row != nullptr ? texts_.text(row->id) : std::string_view(), row);
    };

    // Records are copied out under their shards' read locks, which are
    // released before the rows are written: writing can wait up to the busy
    // timeout for the file, and puts into those shards must not wait with it.
    const auto copy_record = [&](const StoredKey& key, RowCopy& out) {
      return blocks_.read(key, [&](const BlockValue& found) {
        out = RowCopy{found.id(), std::string(found.data())};
      });
    };
    // Rule 6. The file's write lock is taken by the first write, so the
    // first record is copied before this save holds it, and another save may
    // commit a newer row of that key in between. Once the lock is held, that
    // key is written again if its record has changed; every later record is
    // copied while the lock is held.
    RowCopy first;
    const bool first_present = copy_record(list[0].key, first);
    rc = write(list[0].key, first_present ? &first : nullptr);
    if (rc == SQLITE_OK) {
      step(PersistStep::kSaveWriting);
      RowCopy again;
      const bool still_present = copy_record(list[0].key, again);
      if (still_present != first_present || (first_present && again != first)) {
        rc = write(list[0].key, still_present ? &again : nullptr);
      }
    }
    // The rest in windows: the records of a window are copied together (see
    // read_many), then written one by one.
    std::vector<RowCopy> rows(std::min(kSaveWindow, list.size()));
    std::vector<char> present(rows.size());
    for (std::size_t start = 1; rc == SQLITE_OK && start < list.size(); start += kSaveWindow) {
      const std::size_t n = std::min(kSaveWindow, list.size() - start);
      std::fill(present.begin(), present.end(), 0);
      blocks_.read_many(
          n, [&](std::size_t i) { return list[start + i].key; },
          [&](std::size_t i, const BlockValue& found) {
            rows[i].id = found.id();
            rows[i].data.assign(found.data());
            present[i] = 1;
          });
      for (std::size_t i = 0; rc == SQLITE_OK && i < n; ++i) {
        rc = write(list[start + i].key, present[i] ? &rows[i] : nullptr);
      }
    }
  }  // both statements are finalized here
  if (rc != SQLITE_OK) {
    db.rollback_if_open();
    return failure(rc);
  }
  rc = db.execute(block_sql::kCommitSql);
  db.rollback_if_open();
  if (rc != SQLITE_OK) return failure(rc);
  db.close();

  step(PersistStep::kSaveCommitted);

  // Rule 5. A key changed again while the save ran has a new stamp and stays
  // dirty, so the next save writes its newer record. When a load ran at any
  // moment since the keys were listed, every key stays dirty: a running load
  // still needs the stamps of keys changed after it began (rule 4), and a
  // load that already moved its rows in may have replaced records after
  // they were copied, rows the file now lacks. Loads begun after this check
  // read the file as this save committed it.
  const LoadCounts loads_now = load_counts();
  if (loads_at_listing.running != 0 || loads_now.begun != loads_at_listing.begun) {
    return success(list.size());
  }
  for (const DirtyEntry& entry : list) {
    dirty_keys_.remove_if(entry.key, [&](std::uint64_t stamp) { return stamp == entry.stamp; });
  }
  return success(list.size());
}

}  // namespace vellicor
