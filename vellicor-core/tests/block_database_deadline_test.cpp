// How long a load or a save waits for a locked file: one deadline for the
// whole call, however many statements meet the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "faulty_vfs.h"
#include "test_db.h"
#include "vellicor/block_storage.h"
#include "vellicor/sqlite_connection.h"

namespace vellicor {
namespace {

using testing::RawDb;
using testing::TempDir;

struct TimedResult {
  DbResult result;
  std::chrono::milliseconds took{0};
};

template <class Call>
TimedResult timed(Call&& call) {
  const auto start = std::chrono::steady_clock::now();
  TimedResult out{call(), {}};
  out.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return out;
}

// Every lock a load or a save asks for is refused for 3 s, as if another
// process held the file that long each time. A load asks for three locks
// or more and a save for two or more, so with the wait allowed to each
// statement both would succeed after 6 s or more. With one deadline per
// call both fail with SQLITE_BUSY once 5 s have passed, changing nothing.
TEST(BlockDatabaseDeadline, OneDeadlineForAWholeCall) {
  TempDir dir;
  const std::string load_path = dir.file("load.db");
  const std::string save_path = dir.file("save.db");
  {
    RawDb db(load_path);
    db.exec(testing::kBlocksTableSql);
    db.exec("INSERT INTO vellicor_blocks VALUES ('w', 1, 2, 3, 'from file', NULL)");
  }
  RawDb(save_path).exec(testing::kBlocksTableSql);
  BlockStorageEngine loading;
  BlockStorageEngine saving;
  ASSERT_TRUE(saving.put_block({"w", 0, 0, 0}, "mine", ""));

  testing::FaultControls& vfs = testing::reset_faulty_vfs();
  vfs.busy_ms_per_lock = 3000;
  TimedResult load, save;
  std::thread loader([&] {
    load = timed([&] { return loading.load_sqlite_db(testing::faulty_uri(load_path)); });
  });
  save = timed([&] { return saving.save_sqlite_db(testing::faulty_uri(save_path)); });
  loader.join();
  testing::reset_faulty_vfs();

  for (const auto& [name, call] : {std::pair{"load", load}, std::pair{"save", save}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call.result.error & 0xFF, SQLITE_BUSY);
    EXPECT_GE(call.took, sqlite::Connection::kBusyBudget - std::chrono::milliseconds(100));
    EXPECT_LT(call.took, sqlite::Connection::kBusyBudget + std::chrono::milliseconds(2000));
  }
  EXPECT_EQ(loading.count(), 0u);
  EXPECT_EQ(saving.dirty_count(), 1u);
  EXPECT_TRUE(testing::rows_of(save_path).empty());
}

}  // namespace
}  // namespace vellicor
