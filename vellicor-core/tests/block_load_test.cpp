// Loading the block store from SQLite files.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "faulty_vfs.h"
#include "test_db.h"
#include "vellicor/block_storage.h"
#include "vellicor/sqlite_connection.h"

namespace vellicor {
namespace {

using testing::RawDb;
using testing::TempDir;

// The ways a load can run: with its helper thread or on the calling thread
// alone, and with its tables sized from a count of the rows first (as for
// a large file) or grown as rows arrive.
struct LoadMode {
  const char* name;
  bool helper;
  bool sized;

  BlockStoreTestOptions options() const {
    BlockStoreTestOptions o;
    o.load_helper_thread = helper;
    o.size_loads_from = sized ? 0 : UINT64_MAX;
    return o;
  }
};
constexpr LoadMode kLoadModes[] = {
    {"helper thread", true, false},
    {"helper thread, sized first", true, true},
    {"calling thread alone", false, false},
    {"calling thread alone, sized first", false, true},
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BlockLoad, MissingFileIsCreatedWithTheEmptyTable) {
  TempDir dir;
  const std::string path = dir.file("new.db");
  BlockStorageEngine store;
  const DbResult result = store.load_sqlite_db(path);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.count, 0);
  RawDb db(path);
  EXPECT_EQ(db.text("SELECT sql FROM sqlite_master WHERE name = 'vellicor_blocks'"),
            std::string(testing::kBlocksTableSql)
                .substr(std::string("CREATE TABLE IF NOT EXISTS ").size())
                .insert(0, "CREATE TABLE "));
  EXPECT_EQ(db.text("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "1");
}

// Every storage class in every column, in a table without column affinity
// so that SQLite keeps each value exactly as inserted.
TEST(BlockLoad, OnlyQualifyingRowsLoad) {
  struct Case {
    const char* values;                       // world, x, y, z, id, data
    std::optional<VellicorBlockData> loaded;  // nullopt: row skipped
  };
  const Case cases[] = {
      {"'w', 1, 2, 3, 'stone', 'd'", VellicorBlockData{"w", 1, 2, 3, "stone", "d"}},
      {"'w', -2147483648, 2147483647, 4, 'edge', ''",
       VellicorBlockData{"w", INT32_MIN, INT32_MAX, 4, "edge", ""}},
      {"'w', 2147483648, 0, 5, 'a', ''", std::nullopt},
      {"'w', 0, -2147483649, 6, 'a', ''", std::nullopt},
      {"'w', 1.0, 0, 7, 'a', ''", std::nullopt},
      {"'w', '8', 0, 8, 'a', ''", std::nullopt},
      {"'w', X'09', 0, 9, 'a', ''", std::nullopt},
      {"'w', 0, 0, NULL, 'a', ''", std::nullopt},
      {"X'77', 0, 0, 11, 'a', ''", std::nullopt},
      {"NULL, 0, 0, 12, 'a', ''", std::nullopt},
      {"CAST(X'77FF' AS TEXT), 0, 0, 13, 'a', ''", std::nullopt},
      {"'w', 0, 0, 14, CAST(X'C0AF' AS TEXT), ''", std::nullopt},
      {"'w', 0, 0, 15, 42, ''", std::nullopt},
      {"'w', 0, 0, 16, NULL, ''", std::nullopt},
      {"'w', 0, 0, 17, 'null data', NULL", VellicorBlockData{"w", 0, 0, 17, "null data", ""}},
      {"'w', 0, 0, 18, 'blob data', X'41'", VellicorBlockData{"w", 0, 0, 18, "blob data", ""}},
      {"'w', 0, 0, 19, 'int data', 7", VellicorBlockData{"w", 0, 0, 19, "int data", ""}},
      {"'w', 0, 0, 20, 'bad data', CAST(X'EDA080' AS TEXT)",
       VellicorBlockData{"w", 0, 0, 20, "bad data", ""}},
      {"'mundo_ñ', 0, 0, 21, 'é', 'ü'", VellicorBlockData{"mundo_ñ", 0, 0, 21, "é", "ü"}},
      {"'W', 1, 2, 3, 'upper', 'case'", VellicorBlockData{"W", 1, 2, 3, "upper", "case"}},
      {"CAST(X'770061' AS TEXT), 0, 0, 22, 'a', ''", std::nullopt},  // NUL inside the world
      {"'w', 0, 0, 23, CAST(X'6100' AS TEXT), ''", std::nullopt},    // NUL inside the id
      {"'w', 0, 0, 24, 'nul data', CAST(X'610062' AS TEXT)",
       VellicorBlockData{"w", 0, 0, 24, "nul data", std::string("a\0b", 3)}},
  };
  TempDir dir;
  const std::string path = dir.file("mixed.db");
  {
    RawDb db(path);
    db.exec("CREATE TABLE vellicor_blocks (world, x, y, z, id, data)");
    for (const Case& c : cases)
      db.exec(std::string("INSERT INTO vellicor_blocks VALUES (") + c.values + ")");
  }
  std::int64_t qualifying = 0;
  for (const Case& c : cases) qualifying += c.loaded.has_value();

  BlockStorageEngine store;
  for (int round = 0; round < 2; ++round) {  // a second load finds the same rows
    const DbResult result = store.load_sqlite_db(path);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.count, qualifying);
    EXPECT_EQ(store.count(), static_cast<std::uint64_t>(qualifying));
  }
  for (const Case& c : cases) {
    if (!c.loaded) continue;
    EXPECT_EQ(store.get_block({c.loaded->world, c.loaded->x, c.loaded->y, c.loaded->z}), c.loaded)
        << c.values;
  }
  EXPECT_EQ(store.dirty_count(), 0u);
}

TEST(BlockLoad, RowReplacesRecordAndLeavesDirtyKeysAlone) {
  TempDir dir;
  const std::string path = dir.file("blocks.db");
  {
    RawDb db(path);
    db.exec(testing::kBlocksTableSql);
    db.exec("INSERT INTO vellicor_blocks VALUES ('w', 1, 1, 1, 'from file', NULL)");
  }
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"w", 1, 1, 1}, "in memory", "x"));
  ASSERT_TRUE(store.put_block({"w", 2, 2, 2}, "other", ""));
  const DbResult result = store.load_sqlite_db(path);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(store.count(), 2u);
  EXPECT_EQ(store.get_block({"w", 1, 1, 1}), (VellicorBlockData{"w", 1, 1, 1, "from file", ""}));
  EXPECT_EQ(store.dirty_count(), 2u);
}

// A table made elsewhere without the primary key may hold one key many
// times: each row counts and the one read last stays, also when the rows of
// a key are thousands of rows apart.
TEST(BlockLoad, RowReadLastWinsAmongRowsOfOneKey) {
  TempDir dir;
  const std::string path = dir.file("dupes.db");
  {
    RawDb db(path);
    db.exec(
        "CREATE TABLE vellicor_blocks (world TEXT, x INTEGER, y INTEGER, z INTEGER, id TEXT, data "
        "TEXT)");
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 6000) "
        "INSERT INTO vellicor_blocks SELECT 'w', i % 1000, 0, 0, 'v' || (i / 1000), printf('%d', "
        "i) FROM n");
  }
  for (const LoadMode& mode : kLoadModes) {
    SCOPED_TRACE(mode.name);
    BlockStorageEngine store(8, 1, mode.options());
    const DbResult result = store.load_sqlite_db(path);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.count, 6000);
    EXPECT_EQ(store.count(), 1000u);
    for (int x : {0, 1, 500, 999}) {
      EXPECT_EQ(store.get_block({"w", x, 0, 0}),
                (VellicorBlockData{"w", x, 0, 0, "v5", std::to_string(5000 + x)}));
    }
  }
}

TEST(BlockLoad, EmptyPathUsesAPrivateTemporaryDatabase) {
  BlockStorageEngine store;
  const DbResult result = store.load_sqlite_db("");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.count, 0);
}

// Writes a table of `rows` rows, each ~200 bytes, so that it spans many pages.
void write_many_rows(const std::string& path, int rows) {
  RawDb db(path);
  db.exec(testing::kBlocksTableSql);
  db.exec("BEGIN");
  db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
          std::to_string(rows) +
          ") INSERT INTO vellicor_blocks SELECT 'world', i, 64, -i, 'vellicor:cable', "
          "printf('%200d', i) FROM n");
  db.exec("COMMIT");
}

// A put or remove made while a load is reading the file wins over the
// file's row for that key, also when a save in between writes the change
// out; the next save writes the change again. In every load mode.
TEST(BlockLoad, ChangesMadeDuringTheLoadWinOverTheFile) {
  for (const LoadMode& mode : kLoadModes) {
    SCOPED_TRACE(mode.name);
    TempDir dir;
    const std::string path = dir.file("big.db");
    const std::string other = dir.file("other.db");
    RawDb(other).exec(testing::kBlocksTableSql);
    constexpr int kRows = 4000;
    write_many_rows(path, kRows);  // rows ('world', i, 64, -i)
    BlockStorageEngine store(4, 77, mode.options());
    ASSERT_TRUE(store.put_block({"world", 2, 64, -2}, "before the load", ""));
    testing::reset_faulty_vfs().on_main_read(40, [&] {
      ASSERT_TRUE(store.put_block({"world", 1, 64, -1}, "during the load", "mine"));
      ASSERT_TRUE(store.remove_block({"world", 2, 64, -2}));
      ASSERT_TRUE(store.put_block({"world", 3, 64, -3}, "saved during the load", ""));
      EXPECT_EQ(store.save_sqlite_db(other).count, 3);
    });
    const DbResult result = store.load_sqlite_db(testing::faulty_uri(path));
    ASSERT_FALSE(testing::faulty_vfs().main_read_hook) << "the hook never ran";
    testing::reset_faulty_vfs();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.count, kRows);

    EXPECT_EQ(store.get_block_id({"world", 1, 64, -1}), "during the load");
    EXPECT_FALSE(store.get_block({"world", 2, 64, -2}));
    EXPECT_EQ(store.get_block_id({"world", 3, 64, -3}), "saved during the load");
    EXPECT_EQ(store.get_block_id({"world", 4, 64, -4}), "vellicor:cable");
    EXPECT_EQ(store.count(), static_cast<std::uint64_t>(kRows - 1));
    EXPECT_EQ(store.dirty_count(), 3u);
    EXPECT_EQ(store.save_sqlite_db(path).count, 3);
    EXPECT_EQ(store.dirty_count(), 0u);
  }
}

// A put or remove made while the load waits for the file (another
// connection holds it under an exclusive lock) is made after the load began:
// it keeps its value over the file's row.
TEST(BlockLoad, ChangesMadeWhileTheLoadWaitsForTheFileKeepTheirValue) {
  TempDir dir;
  const std::string path = dir.file("held.db");
  write_many_rows(path, 10);  // rows ('world', i, 64, -i)
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"world", 2, 64, -2}, "put before the load", ""));
  testing::FaultControls& vfs = testing::reset_faulty_vfs();
  RawDb holder(path);
  holder.exec("BEGIN EXCLUSIVE");
  DbResult result;
  std::thread loader([&] { result = store.load_sqlite_db(testing::faulty_uri(path)); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (vfs.busy_lock_attempts == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool waited = vfs.busy_lock_attempts > 0;
  ASSERT_TRUE(store.put_block({"world", 1, 64, -1}, "put while the load waits", ""));
  ASSERT_TRUE(store.remove_block({"world", 2, 64, -2}));
  holder.exec("ROLLBACK");
  loader.join();
  testing::reset_faulty_vfs();
  ASSERT_TRUE(waited) << "the load never waited for the lock";
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.count, 10);
  EXPECT_EQ(store.get_block_id({"world", 1, 64, -1}), "put while the load waits");
  EXPECT_FALSE(store.get_block({"world", 2, 64, -2}));
  EXPECT_EQ(store.get_block_id({"world", 3, 64, -3}), "vellicor:cable");
}

// A save of the file runs while a load of it is under way: the load has
// read (or, in a WAL file, holds a snapshot with) the older row of a key
// that the save writes. Whatever the load leaves in the store, after both
// return the next save makes the file hold exactly what the store holds.
TEST(BlockLoad, SaveDuringALoadOfTheSameFileLeavesStoreAndNextSaveAgreeing) {
  struct Case {
    const char* name;
    PersistStep when;  // the load's step at which the save runs
  };
  const Case cases[] = {
      {"save while the load's read is open", PersistStep::kLoadBatchRead},
      {"save after the load read everything", PersistStep::kLoadRead},
  };
  for (const LoadMode& mode : kLoadModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
      TempDir dir;
      const std::string path = dir.file("shared.db");
      write_many_rows(path, 1200);  // the key below is read in a later batch than the first
      RawDb(path).exec("PRAGMA journal_mode = WAL");
      const BlockKeyView key{"world", 1100, 64, -1100};

      BlockStorageEngine* self = nullptr;
      bool saved = false;
      DbResult save;
      BlockStoreTestOptions options = mode.options();
      options.on_step = [&](PersistStep at, std::uint64_t) {
        if (at != c.when || saved) return;
        saved = true;
        save = self->save_sqlite_db(path);
      };
      BlockStorageEngine store(4, 77, options);
      self = &store;
      ASSERT_TRUE(store.put_block(key, "put before the load", "newer than the file"));
      const DbResult load = store.load_sqlite_db(path);
      ASSERT_TRUE(saved);
      ASSERT_TRUE(load.ok()) << load.error;
      ASSERT_TRUE(save.ok()) << save.error;
      EXPECT_EQ(save.count, 1);

      const auto in_store = store.get_block(key);
      ASSERT_TRUE(store.save_sqlite_db(path).ok());
      EXPECT_EQ(store.dirty_count(), 0u);
      BlockStorageEngine reloaded;
      ASSERT_TRUE(reloaded.load_sqlite_db(path).ok());
      EXPECT_EQ(reloaded.get_block(key), in_store);
      EXPECT_EQ(reloaded.count(), store.count());
    }
  }
}

// Rows of 64 KiB data: a batch stops growing past the byte bound, well
// before its row bound, and every row still loads.
TEST(BlockLoad, BatchesAreBoundedByBytesAsWellAsRows) {
  constexpr int kRows = 40;
  constexpr std::size_t kData = 64 << 10;
  TempDir dir;
  const std::string path = dir.file("large_rows.db");
  {
    RawDb db(path);
    db.exec(testing::kBlocksTableSql);
    db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
            std::to_string(kRows) +
            ") INSERT INTO vellicor_blocks SELECT 'w', i, 0, 0, 'big', "
            "printf('%0" +
            std::to_string(kData) + "d', i) FROM n");
  }
  for (const LoadMode& mode : kLoadModes) {
    SCOPED_TRACE(mode.name);
    std::vector<std::uint64_t> batch_bytes;
    BlockStoreTestOptions options = mode.options();
    options.on_step = [&](PersistStep at, std::uint64_t bytes) {
      if (at == PersistStep::kLoadBatchRead) batch_bytes.push_back(bytes);
    };
    BlockStorageEngine store(8, 1, options);
    const DbResult result = store.load_sqlite_db(path);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.count, kRows);
    const std::size_t row_bytes = 1 + 3 + kData;  // world, id, data
    std::uint64_t total = 0;
    for (const std::uint64_t bytes : batch_bytes) {
      EXPECT_LE(bytes, BlockStorageEngine::kLoadBatchBytes + row_bytes);
      total += bytes;
    }
    EXPECT_EQ(total, kRows * row_bytes);
    EXPECT_GE(batch_bytes.size(),
              kRows * row_bytes / (BlockStorageEngine::kLoadBatchBytes + row_bytes));
    EXPECT_EQ(store.get_block_data({"w", 17, 0, 0}), std::string(kData - 2, '0') + "17");
  }
}

// Breaks the header of the middle leaf page of the row table (page type
// 0x0D), so that a full scan meets SQLITE_CORRUPT part-way.
void damage_middle_leaf_page(const std::string& path) {
  std::string bytes = file_bytes(path);
  const std::size_t page_size =
      (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  std::vector<std::size_t> leaves;
  for (std::size_t page = 1; (page + 1) * page_size <= bytes.size();
       ++page) {  // page 0 is the schema
    if (bytes[page * page_size] == 0x0D) leaves.push_back(page);
  }
  ASSERT_GE(leaves.size(), 10u);
  const std::size_t victim = leaves[leaves.size() / 2];
  bytes[victim * page_size] = static_cast<char>(0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Failed loads: each leaves the store exactly as it was.
TEST(BlockLoad, FailuresLeaveTheStoreUnchanged) {
  for (const LoadMode& mode : kLoadModes) {
    TempDir dir;
    struct Case {
      const char* name;
      std::function<std::string()> prepare;  // returns the path to load
    };
    const Case cases[] = {
        {"table without data column",
         [&] {
           const std::string path = dir.file("no_data.db");
           RawDb db(path);
           db.exec(
               "CREATE TABLE vellicor_blocks (world TEXT, x INTEGER, y INTEGER, z INTEGER, id "
               "TEXT)");
           db.exec("INSERT INTO vellicor_blocks VALUES ('w', 9, 9, 9, 'x')");
           return path;
         }},
        {"missing directory", [&] { return dir.file("absent/blocks.db"); }},
        {"NUL inside the path", [&] { return dir.file("a") + std::string(1, '\0') + "b"; }},
        {"page damaged mid-table",
         [&] {
           const std::string path = dir.file("damaged.db");
           write_many_rows(path, 4000);
           damage_middle_leaf_page(path);
           return path;
         }},
        {"read error mid-table",
         [&] {
           const std::string path = dir.file("io.db");
           write_many_rows(path, 4000);
           // The schema page and the first leaves read fine; a later page fails.
           testing::reset_faulty_vfs().reads_before_failure = 60;
           return testing::faulty_uri(path);
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
      BlockStorageEngine store(8, 1, mode.options());
      ASSERT_TRUE(store.put_block({"kept", 0, 0, 0}, "id", "data"));
      const std::string path = c.prepare();
      const DbResult result = store.load_sqlite_db(path);
      testing::reset_faulty_vfs();
      EXPECT_FALSE(result.ok());
      EXPECT_EQ(store.count(), 1u);
      EXPECT_EQ(store.get_block({"kept", 0, 0, 0}),
                (VellicorBlockData{"kept", 0, 0, 0, "id", "data"}));
    }
  }
}

TEST(BlockLoad, NotADatabaseFailsAndIsLeftUntouched) {
  TempDir dir;
  const std::string path = dir.file("notes.txt");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "this is a text file, not a database\n";
  std::ofstream(path, std::ios::binary) << text;  // no CRLF on Windows
  BlockStorageEngine store;
  const DbResult result = store.load_sqlite_db(path);
  EXPECT_EQ(result.error, SQLITE_NOTADB);
  EXPECT_EQ(store.count(), 0u);
  EXPECT_EQ(file_bytes(path), text);
}

// A file held under an exclusive lock past the 5000 ms busy timeout.
TEST(BlockLoad, FileLockedPastTheTimeoutFails) {
  TempDir dir;
  const std::string path = dir.file("locked.db");
  write_many_rows(path, 10);
  RawDb holder(path);
  holder.exec("BEGIN EXCLUSIVE");
  BlockStorageEngine store;
  const auto start = std::chrono::steady_clock::now();
  const DbResult result = store.load_sqlite_db(path);
  const auto waited = std::chrono::steady_clock::now() - start;
  holder.exec("ROLLBACK");
  EXPECT_EQ(result.error & 0xFF, SQLITE_BUSY);
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_EQ(store.count(), 0u);
}

TEST(BlockLoad, LibraryCheck) {
  EXPECT_TRUE(sqlite::library_usable());
  EXPECT_TRUE(sqlite::library_acceptable(1, 3020000));
  EXPECT_TRUE(sqlite::library_acceptable(2, 3040001));
  EXPECT_FALSE(sqlite::library_acceptable(0, 3040001));  // single-thread build
  EXPECT_FALSE(sqlite::library_acceptable(1, 3019004));  // no sqlite3_prepare_v3
}

}  // namespace
}  // namespace vellicor
