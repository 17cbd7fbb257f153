// Block store persistence against bare SQLite doing the same file work:
//  - load of a 1,000,000-row file into an empty store vs. the same SELECT
//    stepped to the end with all six columns read and nothing kept;
//  - save of 100,000 dirty keys vs. a prepared INSERT OR REPLACE loop in one
//    transaction;
//  - resident memory per stored block at 1,000,000 blocks.
// The 1M-row file is generated once, outside the timings, next to this
// program, and reused by later runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "vellicor/block_storage.h"

namespace {

using vellicor::BlockStorageEngine;
using vellicor::DbResult;
using vellicor::VellicorBlockData;

constexpr int kLoadRows = 1'000'000;
constexpr int kSaveKeys = 100'000;

const char* const kCreateSql =
    "CREATE TABLE IF NOT EXISTS vellicor_blocks (\n"
    "                world TEXT NOT NULL,\n"
    "                x INTEGER NOT NULL,\n"
    "                y INTEGER NOT NULL,\n"
    "                z INTEGER NOT NULL,\n"
    "                id TEXT NOT NULL,\n"
    "                data TEXT,\n"
    "                PRIMARY KEY (world, x, y, z)\n"
    "            )";

void check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  std::exit(1);
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

sqlite3* open_db(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr),
        db, "open");
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

std::filesystem::path program_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Block i: three worlds, distinct coordinates, a machine id and a small JSON
// data string, as a block-machine plugin stores them.
const char* const kRowsCte =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %d) "
    "INSERT INTO vellicor_blocks SELECT "
    "CASE i %% 3 WHEN 0 THEN 'world' WHEN 1 THEN 'world_nether' ELSE 'world_the_end' END, "
    "i %% 1000 - 500, (i / 1000) %% 256 - 64, i / 256000, "
    "CASE i %% 4 WHEN 0 THEN 'vellicor:solar_panel' WHEN 1 THEN 'vellicor:battery_box' "
    "WHEN 2 THEN 'vellicor:copper_cable' ELSE 'vellicor:macerator' END, "
    "printf('{\"energy\":%%d,\"facing\":\"north\"}', i) FROM n";

// The cached 1M-row file, made on first use.
const std::string& load_file() {
  static const std::string path = [] {
    const std::filesystem::path cached = program_dir() / "block_persistence_1m.db";
    if (std::filesystem::exists(cached)) return cached.string();
    const std::filesystem::path partial = program_dir() / "block_persistence_1m.db.partial";
    std::filesystem::remove(partial);
    sqlite3* db = open_db(partial.string());
    exec(db, kCreateSql);
    exec(db, "BEGIN");
    char sql[1024];
    std::snprintf(sql, sizeof sql, kRowsCte, kLoadRows);
    exec(db, sql);
    exec(db, "COMMIT");
    sqlite3_close(db);
    std::filesystem::rename(partial, cached);
    return cached.string();
  }();
  return path;
}

void BM_Load1M(benchmark::State& state) {
  const std::string& path = load_file();
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<BlockStorageEngine>();
    state.ResumeTiming();
    const DbResult result = store->load_sqlite_db(path);
    state.PauseTiming();
    if (!result.ok() || result.count != kLoadRows) state.SkipWithError("load failed");
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLoadRows);
}
BENCHMARK(BM_Load1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Baseline: the load's SQLite work alone, every column read, nothing kept.
void BM_BareScan1M(benchmark::State& state) {
  const std::string& path = load_file();
  for (auto _ : state) {
    sqlite3* db = open_db(path);
    exec(db, kCreateSql);
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v3(db, "SELECT world, x, y, z, id, data FROM vellicor_blocks", -1, 0, &stmt, nullptr),
          db, "prepare");
    std::int64_t rows = 0, checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int column = 0; column < 6; ++column) {
        if (sqlite3_column_type(stmt, column) == SQLITE_TEXT) {
          benchmark::DoNotOptimize(sqlite3_column_text(stmt, column));
          checksum += sqlite3_column_bytes(stmt, column);
        } else {
          checksum += sqlite3_column_int64(stmt, column);
        }
      }
      ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    benchmark::DoNotOptimize(checksum);
    if (rows != kLoadRows) state.SkipWithError("scan failed");
  }
  state.SetItemsProcessed(state.iterations() * kLoadRows);
}
BENCHMARK(BM_BareScan1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

std::uint64_t current_rss_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t peak_rss_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// Slots a shard's flat table has for n entries: a power of two from 16 up,
// kept at most 7/8 full.
// Memory of 1M stored blocks: resident bytes after the load minus before it,
// once the memory the load freed (its staging of the rows) has been handed
// back to the system, and the peak during the load.
// slot_bytes is what the hash tables' slot arrays take: the dominant part.
void BM_MemoryPerBlock1M(benchmark::State& state) {
  const std::string& path = load_file();
  for (auto _ : state) {
    auto store = std::make_unique<BlockStorageEngine>();
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak count
    const std::uint64_t before = current_rss_bytes();
    if (store->load_sqlite_db(path).count != kLoadRows) state.SkipWithError("load failed");
    const std::uint64_t peak_after = peak_rss_bytes();
    const std::uint64_t after_untrimmed = current_rss_bytes();
    malloc_trim(0);  // give back what the load freed (its staging), keep what the store holds
    const std::uint64_t after = current_rss_bytes();
    std::uint64_t slot_bytes = 0;
    using Entry = struct {
      vellicor::BlockKey key;
      VellicorBlockData value;
    };
    for (std::size_t s = 0; s < store->blocks.shard_count(); ++s) {
      slot_bytes += store->blocks.shard_capacity(s) * (sizeof(Entry) + 1);
    }
    state.counters["rss_per_block"] = static_cast<double>(after - before) / kLoadRows;
    state.counters["peak_per_block"] = static_cast<double>(peak_after - before) / kLoadRows;
    state.counters["rss_untrimmed_per_block"] = static_cast<double>(after_untrimmed - before) / kLoadRows;
    state.counters["slot_bytes_per_block"] = static_cast<double>(slot_bytes) / kLoadRows;
    state.counters["entry_size"] = sizeof(Entry);
    state.counters["shards"] = static_cast<double>(store->blocks.shard_count());
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MemoryPerBlock1M)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- save --------------------------------------------------------------

std::vector<VellicorBlockData> save_records() {
  std::vector<VellicorBlockData> records;
  records.reserve(kSaveKeys);
  const char* worlds[] = {"world", "world_nether", "world_the_end"};
  const char* ids[] = {"vellicor:solar_panel", "vellicor:battery_box", "vellicor:copper_cable",
                       "vellicor:macerator"};
  for (int i = 0; i < kSaveKeys; ++i) {
    records.push_back(VellicorBlockData{worlds[i % 3], i % 1000 - 500, (i / 1000) % 256 - 64, i / 256000,
                                        ids[i % 4],
                                        "{\"energy\":" + std::to_string(i) + ",\"facing\":\"north\"}"});
  }
  return records;
}

// A fresh file holding the empty table, for each timed save.
std::string fresh_save_file(const char* name) {
  const std::string path = (program_dir() / name).string();
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  sqlite3* db = open_db(path);
  exec(db, kCreateSql);
  sqlite3_close(db);
  return path;
}

void BM_Save100k(benchmark::State& state) {
  const std::vector<VellicorBlockData> records = save_records();
  BlockStorageEngine store;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = fresh_save_file("block_persistence_save.db");
    for (const VellicorBlockData& r : records) store.put_block({r.world, r.x, r.y, r.z}, r.id, r.data);
    state.ResumeTiming();
    const DbResult result = store.save_sqlite_db(path);
    if (!result.ok() || result.count != kSaveKeys) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * kSaveKeys);
}
BENCHMARK(BM_Save100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: the same rows through one prepared INSERT OR REPLACE in one
// transaction, straight from a vector: /0 in the order they were made, /1 in
// primary-key order (the order the save writes in).
void BM_BareInsert100k(benchmark::State& state) {
  std::vector<VellicorBlockData> records = save_records();
  if (state.range(0) == 1) {
    std::sort(records.begin(), records.end(), [](const VellicorBlockData& a, const VellicorBlockData& b) {
      return std::tie(a.world, a.x, a.y, a.z) < std::tie(b.world, b.x, b.y, b.z);
    });
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = fresh_save_file("block_persistence_bare.db");
    state.ResumeTiming();
    sqlite3* db = open_db(path);
    exec(db, "BEGIN DEFERRED");
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v3(db,
                             "INSERT OR REPLACE INTO vellicor_blocks (world, x, y, z, id, data) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                             -1, 0, &stmt, nullptr),
          db, "prepare");
    for (const VellicorBlockData& r : records) {
      sqlite3_bind_text(stmt, 1, r.world.data(), static_cast<int>(r.world.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 2, r.x);
      sqlite3_bind_int64(stmt, 3, r.y);
      sqlite3_bind_int64(stmt, 4, r.z);
      sqlite3_bind_text(stmt, 5, r.id.data(), static_cast<int>(r.id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 6, r.data.data(), static_cast<int>(r.data.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(stmt), db, "insert");
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    exec(db, "COMMIT");
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kSaveKeys);
}
BENCHMARK(BM_BareInsert100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
