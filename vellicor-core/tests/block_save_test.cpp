// Saving the block store's changed keys to SQLite files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "faulty_vfs.h"
#include "test_db.h"
#include "vellicor/block_storage.h"

namespace vellicor {
namespace {

// SQLite's own error log, installed before the library first initialises:
// counts the API misuse it reports (a statement used after it failed to
// compile), which no save may ever cause.
std::atomic<int> misuse_logged{0};
const bool log_installed = [] {
  return sqlite3_config(
             SQLITE_CONFIG_LOG,
             +[](void*, int code, const char*) {
               if ((code & 0xFF) == SQLITE_MISUSE) ++misuse_logged;
             },
             nullptr) == SQLITE_OK;
}();

using testing::RawDb;
using testing::Row;
using testing::TempDir;

std::string make_db(const TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  RawDb(path).exec(testing::kBlocksTableSql);
  return path;
}

TEST(BlockSave, NothingDirtyOpensNoFile) {
  TempDir dir;
  BlockStorageEngine store;
  const std::string path = dir.file("never.db");
  const DbResult result = store.save_sqlite_db(path);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.count, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(BlockSave, WritesChangesAndDeletesRemovedRows) {
  TempDir dir;
  const std::string path = make_db(dir, "blocks.db");
  RawDb(path).exec("INSERT INTO vellicor_blocks VALUES ('w', 9, 9, 9, 'untouched', 'row')");
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"w", 1, 2, 3}, "vellicor:solar", "{\"e\":5}"));
  ASSERT_TRUE(store.put_block({"W", 1, 2, 3}, "upper", ""));
  ASSERT_TRUE(store.put_block({"mundo_ñ", INT32_MIN, 0, INT32_MAX}, "é", "ü"));

  DbResult result = store.save_sqlite_db(path);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.count, 3);
  EXPECT_EQ(store.dirty_count(), 0u);
  EXPECT_EQ(testing::rows_of(path), (std::vector<Row>{
                                        {"W", 1, 2, 3, "upper", ""},  // empty text, not NULL
                                        {"mundo_ñ", INT32_MIN, 0, INT32_MAX, "é", "ü"},
                                        {"w", 1, 2, 3, "vellicor:solar", "{\"e\":5}"},
                                        {"w", 9, 9, 9, "untouched", "row"},
                                    }));

  ASSERT_TRUE(store.remove_block({"w", 1, 2, 3}));
  ASSERT_TRUE(store.put_block({"W", 1, 2, 3}, "upper", "changed"));
  result = store.save_sqlite_db(path);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.count, 2);
  EXPECT_EQ(testing::rows_of(path), (std::vector<Row>{
                                        {"W", 1, 2, 3, "upper", "changed"},
                                        {"mundo_ñ", INT32_MIN, 0, INT32_MAX, "é", "ü"},
                                        {"w", 9, 9, 9, "untouched", "row"},
                                    }));

  // What was saved loads back as the same records.
  BlockStorageEngine reloaded;
  ASSERT_EQ(reloaded.load_sqlite_db(path).count, 3);
  for (const auto& key :
       {BlockKeyView{"W", 1, 2, 3}, BlockKeyView{"mundo_ñ", INT32_MIN, 0, INT32_MAX}}) {
    EXPECT_EQ(reloaded.get_block(key), store.get_block(key));
  }
}

// Failed saves: the file's rows and the dirty keys stay as they were.
TEST(BlockSave, FailuresLeaveFileAndDirtyKeysUnchanged) {
  ASSERT_TRUE(log_installed);
  TempDir dir;
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // returns the path to save to
    std::string check_path;                // the file whose rows must not change
    int error;                             // primary result code of the failure
  };
  const std::string good = make_db(dir, "good.db");
  RawDb(good).exec("INSERT INTO vellicor_blocks VALUES ('w', 1, 0, 0, 'old', 'row')");
  const std::string no_table = dir.file("no_table.db");
  RawDb(no_table).exec("CREATE TABLE other (a)");
  const Case cases[] = {
      {"no table", [&] { return no_table; }, "", SQLITE_ERROR},
      {"missing directory", [&] { return dir.file("absent/blocks.db"); }, "", SQLITE_CANTOPEN},
      {"write error",
       [&] {
         testing::reset_faulty_vfs().fail_writes = true;
         return testing::faulty_uri(good);
       },
       good, SQLITE_IOERR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockStorageEngine store;
    ASSERT_TRUE(store.put_block({"w", 1, 0, 0}, "new", "row"));
    ASSERT_TRUE(store.put_block({"w", 2, 0, 0}, "new", "row"));
    const std::string path = c.prepare();
    misuse_logged = 0;
    const DbResult result = store.save_sqlite_db(path);
    testing::reset_faulty_vfs();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error & 0xFF, c.error);
    EXPECT_EQ(misuse_logged.load(), 0);
    EXPECT_EQ(store.dirty_count(), 2u);
    if (!c.check_path.empty()) {
      EXPECT_EQ(testing::rows_of(c.check_path), (std::vector<Row>{{"w", 1, 0, 0, "old", "row"}}));
    }
  }
  EXPECT_EQ(RawDb(no_table).text("SELECT count(*) FROM sqlite_master"), "1");
}

// A save whose upsert or delete fails to compile stops there with the
// compiler's own error: it binds and steps nothing, commits nothing, and
// the dirty keys stay. The view case has every listed key present, so only
// the delete's failure can stop it.
TEST(BlockSave, StatementThatFailsToCompileStopsTheSave) {
  ASSERT_TRUE(log_installed);
  TempDir dir;
  struct Case {
    const char* name;
    const char* setup;
  };
  const Case cases[] = {
      {"no table", "CREATE TABLE other (a)"},
      {"view without a delete trigger",
       "CREATE TABLE other (a);"
       "CREATE VIEW vellicor_blocks AS SELECT 'w' AS world, 0 AS x, 0 AS y, 0 AS z, '' AS id, '' "
       "AS data;"
       "CREATE TRIGGER put INSTEAD OF INSERT ON vellicor_blocks BEGIN INSERT INTO other VALUES "
       "(NEW.id); END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".db");
    RawDb(path).exec(c.setup);
    BlockStorageEngine store;
    ASSERT_TRUE(store.put_block({"w", 1, 0, 0}, "new", "row"));
    ASSERT_TRUE(store.put_block({"w", 2, 0, 0}, "new", "row"));
    misuse_logged = 0;
    const DbResult result = store.save_sqlite_db(path);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, SQLITE_ERROR);
    EXPECT_EQ(misuse_logged.load(), 0);
    EXPECT_EQ(store.dirty_count(), 2u);
    EXPECT_EQ(RawDb(path).text("SELECT count(*) FROM other"), "0");
  }
}

// Opening creates the file, and save never creates the table: a save to a
// path that named no file fails and leaves an empty database there.
TEST(BlockSave, SaveToAMissingFileFailsAndLeavesAnEmptyDatabase) {
  TempDir dir;
  const std::string path = dir.file("new.db");
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"w", 1, 0, 0}, "new", "row"));
  const DbResult result = store.save_sqlite_db(path);
  EXPECT_EQ(result.error, SQLITE_ERROR);
  EXPECT_EQ(store.dirty_count(), 1u);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(RawDb(path).text("SELECT count(*) FROM sqlite_master"), "0");
}

TEST(BlockSave, WriteLockHeldPastTheTimeoutFails) {
  TempDir dir;
  const std::string path = make_db(dir, "locked.db");
  RawDb holder(path);
  holder.exec("BEGIN IMMEDIATE");
  holder.exec("INSERT INTO vellicor_blocks VALUES ('w', 0, 0, 0, 'holder', NULL)");
  BlockStorageEngine store;
  ASSERT_TRUE(store.put_block({"w", 1, 0, 0}, "mine", ""));
  const DbResult result = store.save_sqlite_db(path);
  EXPECT_EQ(result.error & 0xFF, SQLITE_BUSY);
  EXPECT_EQ(store.dirty_count(), 1u);
  holder.exec("ROLLBACK");
  EXPECT_TRUE(testing::rows_of(path).empty());
  // Once the lock is gone the same key saves.
  EXPECT_EQ(store.save_sqlite_db(path).count, 1);
  EXPECT_EQ(store.dirty_count(), 0u);
}

// A key changed again while a save is committing stays dirty, and the next
// save writes its newer record.
TEST(BlockSave, KeyChangedDuringTheSaveStaysDirty) {
  TempDir dir;
  const std::string path = make_db(dir, "race.db");
  BlockStorageEngine store;
  for (int x = 0; x < 20; ++x) ASSERT_TRUE(store.put_block({"w", x, 0, 0}, "v1", ""));
  // Runs on the saving thread when the commit starts writing the file: every
  // record has been copied by then.
  testing::reset_faulty_vfs().on_next_main_write([&] {
    store.put_block({"w", 7, 0, 0}, "v2", "");
    store.remove_block({"w", 8, 0, 0});
    store.put_block({"w", 99, 0, 0}, "new", "");
  });
  const DbResult first = store.save_sqlite_db(testing::faulty_uri(path));
  ASSERT_TRUE(first.ok()) << first.error;
  EXPECT_EQ(first.count, 20);
  EXPECT_EQ(store.dirty_count(), 3u);

  const DbResult second = store.save_sqlite_db(path);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.count, 3);
  EXPECT_EQ(store.dirty_count(), 0u);
  BlockStorageEngine reloaded;
  EXPECT_EQ(reloaded.load_sqlite_db(path).count, 20);
  EXPECT_EQ(reloaded.get_block_id({"w", 7, 0, 0}), "v2");
  EXPECT_FALSE(reloaded.get_block({"w", 8, 0, 0}));
  EXPECT_EQ(reloaded.get_block_id({"w", 99, 0, 0}), "new");
}

// While a save waits for the file's write lock, a put into the very key it
// is writing goes through at once, and the save then writes the new record.
TEST(BlockSave, SaveWaitingForTheFileDoesNotBlockPuts) {
  TempDir dir;
  const std::string path = make_db(dir, "waiting.db");
  BlockStorageEngine store(1, 42);  // one shard: every key shares the save's shard
  ASSERT_TRUE(store.put_block({"w", 1, 0, 0}, "before", ""));

  testing::FaultControls& vfs = testing::reset_faulty_vfs();
  RawDb holder(path);
  holder.exec("BEGIN IMMEDIATE");
  std::atomic<bool> save_done{false};
  DbResult result;
  std::thread saver([&] {
    result = store.save_sqlite_db(testing::faulty_uri(path));
    save_done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (vfs.busy_lock_attempts == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GT(vfs.busy_lock_attempts.load(), 0) << "the save never waited for the lock";

  ASSERT_TRUE(store.put_block({"w", 1, 0, 0}, "after", ""));
  ASSERT_TRUE(store.put_block({"w", 2, 0, 0}, "other", ""));
  EXPECT_FALSE(save_done) << "the puts waited for the save";
  holder.exec("COMMIT");
  saver.join();

  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(testing::rows_of(path), (std::vector<Row>{{"w", 1, 0, 0, "after", ""}}));
  EXPECT_EQ(store.dirty_count(), 2u);  // both changed after the save listed its keys
}

}  // namespace
}  // namespace vellicor
