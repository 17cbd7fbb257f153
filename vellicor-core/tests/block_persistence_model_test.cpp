// Puts, removes, saves and loads of one store and one file, interleaved at
// the named steps of a load and a save (block_store_test_options.h), checked
// against what the store's rules (block_storage.h) promise. Each schedule
// comes from a seed: at every step of a load or save it may run a few more
// operations, nested up to a fixed depth, all on the one test thread, so a
// failing seed replays exactly. The file is in WAL mode, so that a save can
// commit while a load's read of the same file is open.
//
// After each schedule:
//  - a key whose last put or remove came after the start of every load
//    that succeeded keeps that change (rules 3 and 4);
//  - every record is one that was put for its key;
//  - the next save leaves no key marked and the file holding exactly what
//    the store holds (rules 1, 2, 5 and 6).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "test_db.h"
#include "vellicor/block_storage.h"

namespace vellicor {
namespace {

using testing::RawDb;
using testing::TempDir;

constexpr int kKeys = 7;
constexpr int kTopLevelOperations = 10;
constexpr int kMaxDepth = 2;

BlockKeyView key_of(int k) { return {k == 0 ? "v" : "w", k, k % 3, -k}; }

class Schedule {
 public:
  Schedule(std::uint64_t seed, std::string path) : rng_(seed), path_(std::move(path)) {
    BlockStoreTestOptions options;
    options.load_helper_thread = seed % 2 == 0;
    options.size_loads_from = seed % 3 == 0 ? 0 : UINT64_MAX;
    options.on_step = [this](PersistStep at, std::uint64_t) { at_step(at); };
    const std::size_t shard_counts[] = {1, 2, 8};
    store_.emplace(shard_counts[seed % 3], seed, std::move(options));
    for (int i = 0; i < kTopLevelOperations; ++i) run_one();
    over_ = true;  // the checks' own calls run alone
  }

  const BlockStorageEngine& store() const { return *store_; }
  BlockStorageEngine& store() { return *store_; }
  const std::string& failure() const { return failure_; }

  // What the rules promise for the key once the schedule is over.
  void check_key(int k) const {
    const auto found = store_->get_block(key_of(k));
    const Key& key = keys_[k];
    const bool load_began_after_change =
        std::any_of(load_starts_.begin(), load_starts_.end(),
                    [&](int start) { return start > key.last_change; });
    if (!load_began_after_change) {
      EXPECT_EQ(found.has_value(), key.last_value.has_value())
          << "key " << k << ": a change was undone";
      if (found && key.last_value) {
        EXPECT_EQ(found->id, *key.last_value) << "key " << k << ": a change was undone";
      }
    }
    if (found) {
      EXPECT_NE(std::find(key.ever_put.begin(), key.ever_put.end(), found->id), key.ever_put.end())
          << "key " << k << " holds " << found->id << ", never put";
    }
  }

 private:
  struct Key {
    int last_change = -1;  // clock at the key's last put or remove
    std::optional<std::string> last_value;
    std::vector<std::string> ever_put;
  };

  void at_step(PersistStep at) {
    if (over_ || depth_ >= kMaxDepth || rng_() % 2 == 0) return;
    // While a save holds the file's write lock, another save of the file
    // would wait for it until its busy timeout.
    const bool holds_write_lock = at == PersistStep::kSaveWriting;
    write_locks_ += holds_write_lock;
    ++depth_;
    for (int n = 1 + static_cast<int>(rng_() % 2); n > 0; --n) run_one();
    --depth_;
    write_locks_ -= holds_write_lock;
  }

  void run_one() {
    const int k = static_cast<int>(rng_() % kKeys);
    switch (rng_() % 20) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7: put(k); break;
      case 8:
      case 9:
      case 10: remove(k); break;
      case 11:
      case 12:
      case 13:
      case 14:
        if (write_locks_ > 0) {
          put(k);
        } else {
          const DbResult r = store_->save_sqlite_db(path_);
          if (!r.ok()) failure_ += "save failed: " + std::to_string(r.error) + ';';
        }
        break;
      default: {
        const int start = ++clock_;
        const DbResult r = store_->load_sqlite_db(path_);
        if (r.ok()) {
          load_starts_.push_back(start);
        } else {
          failure_ += "load failed: " + std::to_string(r.error) + ';';
        }
        break;
      }
    }
  }

  void put(int k) {
    std::string id = std::to_string(next_value_++);
    id.insert(0, 1, 'v');
    // Data on both sides of the inline/heap line of a stored value.
    const std::string data = next_value_ % 2 == 0 ? "" : std::string(20, 'd');
    if (!store_->put_block(key_of(k), id, data)) failure_ += "put failed;";
    keys_[k].last_change = ++clock_;
    keys_[k].last_value = id;
    keys_[k].ever_put.push_back(id);
  }

  void remove(int k) {
    if (store_->remove_block(key_of(k))) {
      keys_[k].last_change = ++clock_;
      keys_[k].last_value.reset();
    }
  }

  std::mt19937_64 rng_;
  std::string path_;
  std::optional<BlockStorageEngine> store_;
  Key keys_[kKeys];
  std::vector<int> load_starts_;  // clock at the call of each load that succeeded
  int clock_ = 0;
  int next_value_ = 0;
  int depth_ = 0;
  int write_locks_ = 0;
  bool over_ = false;
  std::string failure_;
};

TEST(BlockPersistenceModel, InterleavedOperationsKeepTheStoresRules) {
  constexpr std::uint64_t kSchedules = 200;
  for (std::uint64_t seed = 1; seed <= kSchedules; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Every save and load syncs the file: on a memory file system that costs
    // nothing, where a disk would make the schedules wait for it.
    const bool in_memory = std::filesystem::is_directory("/dev/shm");
    TempDir dir(in_memory ? std::filesystem::path("/dev/shm")
                          : std::filesystem::temp_directory_path());
    const std::string path = dir.file("model.db");
    {
      RawDb db(path);
      db.exec(testing::kBlocksTableSql);
      db.exec("PRAGMA journal_mode = WAL");
    }
    Schedule schedule(seed, path);
    ASSERT_EQ(schedule.failure(), "");
    for (int k = 0; k < kKeys; ++k) schedule.check_key(k);

    // The next save brings the file in line with the store, and unmarks all.
    BlockStorageEngine& store = schedule.store();
    const DbResult saved = store.save_sqlite_db(path);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(store.dirty_count(), 0u);
    BlockStorageEngine reloaded;
    ASSERT_TRUE(reloaded.load_sqlite_db(path).ok());
    EXPECT_EQ(reloaded.count(), store.count());
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(reloaded.get_block(key_of(k)), store.get_block(key_of(k))) << "key " << k;
    }
    if (HasFailure()) break;  // one failing seed is enough to replay
  }
}

}  // namespace
}  // namespace vellicor
