// Block store persistence against bare SQLite doing the same file work.
//
// Load (100,000 and 1,000,000 rows; 10,000,000 with BENCH_HUGE=1):
//  - BM_Load: one load into an empty store, through the engine;
//  - BM_LoadExported: the same through vellicor_load_sqlite_db of the built
//    shared library, dlopen-ed by a fresh process per load as a host would;
//  - BM_BareScan (baseline): open with the same flags, prepare the same
//    SELECT, step to the end reading all six columns, keep nothing;
//  - BM_BareScanFresh: the same scan timed in a fresh process.
// Memory (BM_MemoryPerBlock): a fresh process loads the file into an empty
// store and reports the growth of its resident memory once the load has
// returned, and at the load's peak, per block, beside the payload per row.
// Save: 100,000 dirty keys vs. a prepared INSERT OR REPLACE loop.
//
// The files are generated once, outside the timings, next to this program:
// five worlds, keys in random order, a few hundred machine ids, 20-80 bytes
// of key=value data per row.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "vellicor/block_storage.h"

namespace {

using vellicor::BlockStorageEngine;
using vellicor::DbResult;
using vellicor::VellicorBlockData;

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
const char* const kSelectSql = "SELECT world, x, y, z, id, data FROM vellicor_blocks";
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

void check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  std::exit(1);
}

void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

sqlite3* open_db(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, kOpenFlags, nullptr), db, "open");
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

std::filesystem::path program_dir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// ---- the benchmark's files ------------------------------------------------

const char* const kWorlds[] = {"world", "world_nether", "world_the_end", "survival_2",
                               "creative_plots"};

// A few hundred distinct machine ids: 40 kinds x 8 marks.
std::vector<std::string> machine_ids() {
  const char* kinds[] = {
      "quarry",       "solar_panel", "battery_box",  "copper_cable", "macerator", "furnace",
      "pump",         "generator",   "crusher",      "compressor",   "extractor", "recycler",
      "wind_mill",    "water_mill",  "nuclear_core", "chest",        "tank",      "pipe",
      "conveyor",     "drill",       "smelter",      "assembler",    "miner",     "charger",
      "transformer",  "lamp",        "fan",          "heater",       "cooler",    "centrifuge",
      "electrolyzer", "fermenter",   "press",        "saw",          "planter",   "harvester",
      "sorter",       "hopper",      "teleporter",   "terminal"};
  std::vector<std::string> ids;
  for (const char* kind : kinds) {
    for (int mark = 1; mark <= 8; ++mark)
      ids.push_back(std::string("vellicor:") + kind + "_mk" + std::to_string(mark));
  }
  return ids;
}

// key=value pairs cut to a length drawn from [20, 80].
std::string machine_data(std::mt19937_64& random) {
  const char* keys[] = {"energy", "facing", "owner", "mode", "progress", "fuel", "items", "level"};
  const std::size_t length = 20 + random() % 61;
  std::string data;
  while (data.size() < length) {
    if (!data.empty()) data += ';';
    data += keys[random() % 8];
    data += '=';
    data += std::to_string(random() % 100000);
  }
  data.resize(length);
  return data;
}

// Payload bytes of a row: world, id and data texts plus 12 bytes of
// coordinates. Measured over the file by the memory benchmark.
struct FileInfo {
  std::string path;
  double payload_per_row = 0;
};

FileInfo make_file(int rows) {
  const std::filesystem::path cached =
      program_dir() / ("block_persistence_" + std::to_string(rows) + ".db");
  if (!std::filesystem::exists(cached)) {
    const std::filesystem::path partial = cached.string() + ".partial";
    std::filesystem::remove(partial);
    sqlite3* db = open_db(partial.string());
    exec(db, kCreateSql);
    exec(db, "BEGIN");
    // Distinct keys: block i sits at a coordinate of its own, the order of
    // the rows is shuffled.
    std::vector<std::uint32_t> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0u);
    std::mt19937_64 random(20260101);
    std::shuffle(order.begin(), order.end(), random);
    const std::vector<std::string> ids = machine_ids();
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO vellicor_blocks VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1,
                             &insert, nullptr),
          db, "prepare");
    for (const std::uint32_t i : order) {
      const std::uint32_t world = i % 5, rest = i / 5;
      sqlite3_bind_text(insert, 1, kWorlds[world], -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 2, static_cast<std::int64_t>(rest % 2000) - 1000);
      sqlite3_bind_int64(insert, 3, static_cast<std::int64_t>((rest / 2000) % 384) - 64);
      sqlite3_bind_int64(insert, 4, static_cast<std::int64_t>(rest / (2000 * 384)) - 1000);
      const std::string& id = ids[random() % ids.size()];
      sqlite3_bind_text(insert, 5, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
      const std::string data = machine_data(random);
      sqlite3_bind_text(insert, 6, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
    std::filesystem::rename(partial, cached);
  }
  FileInfo info{cached.string()};
  sqlite3* db = open_db(info.path);
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v2(db,
                           "SELECT sum(length(CAST(world AS BLOB)) + length(CAST(id AS BLOB)) + "
                           "length(CAST(data AS BLOB)) + 12) * 1.0 / count(*) FROM vellicor_blocks",
                           -1, &stmt, nullptr),
        db, "payload");
  if (sqlite3_step(stmt) == SQLITE_ROW) info.payload_per_row = sqlite3_column_double(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return info;
}

const FileInfo& file_of(int rows) {
  static std::vector<std::pair<int, FileInfo>> files;
  for (const auto& [n, info] : files) {
    if (n == rows) return info;
  }
  files.emplace_back(rows, make_file(rows));
  return files.back().second;
}

// ---- helper processes -------------------------------------------------------

// This program run again with `args`, in a fresh process; returns what it
// wrote to its standard output (one line of numbers).
std::string run_fresh(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out;
}

std::uint64_t rss_bytes() {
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

// Helper mode "memory <path>": load into an empty store, print
// "<rows> <rss growth after> <peak growth>".
int measure_memory(const char* path) {
  auto* store = new BlockStorageEngine();
  std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak count
  const std::uint64_t before = rss_bytes();
  const DbResult result = store->load_sqlite_db(path);
  const std::uint64_t peak = peak_rss_bytes();
  const std::uint64_t after = rss_bytes();
  if (!result.ok()) return 1;
  std::printf("%lld %llu %llu\n", static_cast<long long>(result.count),
              static_cast<unsigned long long>(after - before),
              static_cast<unsigned long long>(peak - before));
  return 0;  // the store is left to the process's end, as the library's is
}

// Times one call of `work` (which returns the rows it handled) and prints
// "<rows> <seconds>", what the fresh-process benchmarks read back.
template <class Work>
int print_timed(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t rows = work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%lld %.9f\n", static_cast<long long>(rows), elapsed.count());
  return 0;
}

// Helper mode "exported <library> <path>": dlopen the library, time one
// vellicor_load_sqlite_db.
int time_exported_load(const char* library, const char* path) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return 1;
  auto load =
      reinterpret_cast<std::int64_t (*)(const char*)>(dlsym(handle, "vellicor_load_sqlite_db"));
  if (load == nullptr) return 1;
  return print_timed([&] { return load(path); });
}

std::int64_t bare_scan(const std::string& path);

// Helper mode "scan <path>": time one bare scan.
int time_fresh_scan(const char* path) {
  return print_timed([&] { return bare_scan(path); });
}

// Runs this program again per iteration with the helper mode's arguments
// followed by the file of state.range(0) rows, and takes the time that the
// fresh process measured.
void time_in_fresh_processes(benchmark::State& state, const std::vector<std::string>& mode) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<std::string> args = mode;
  args.push_back(file_of(rows).path);
  for (auto _ : state) {
    const std::string out = run_fresh(args);
    long long handled = 0;
    double seconds = 0;
    if (std::sscanf(out.c_str(), "%lld %lf", &handled, &seconds) != 2 || handled != rows) {
      state.SkipWithError("fresh process failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// ---- load ---------------------------------------------------------------------

// Destroys a store between timed loads and hands its memory back to the
// allocator's arenas at once: freeing a million small data blocks leaves
// them in the allocator's quick lists, and without the trim the next timed
// load would pay for sorting them out on its first large allocation. The
// library never destroys its store; a host's first load is what
// BM_LoadExported times.
void drop(std::unique_ptr<BlockStorageEngine> store) {
  store.reset();
  malloc_trim(0);
}

// One load into an empty store per iteration, the store's creation and
// destruction outside the timing.
void time_loads(benchmark::State& state, bool helper_thread) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& path = file_of(rows).path;
  for (auto _ : state) {
    state.PauseTiming();
    vellicor::BlockStoreTestOptions options;
    options.load_helper_thread = helper_thread;
    auto store = std::make_unique<BlockStorageEngine>(common::default_shard_count(),
                                                      common::random_hash_seed(), options);
    state.ResumeTiming();
    const DbResult result = store->load_sqlite_db(path);
    state.PauseTiming();
    if (!result.ok() || result.count != rows) state.SkipWithError("load failed");
    drop(std::move(store));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Load(benchmark::State& state) { time_loads(state, true); }

// The same load on the calling thread alone (no helper thread), with the
// CPU time of the whole process: beside BM_Load (whose CPU column is the
// calling thread's, the reading of the file) it shows what building the
// blocks costs.
void BM_LoadOneThread(benchmark::State& state) { time_loads(state, false); }

void BM_LoadExported(benchmark::State& state) {
  time_in_fresh_processes(state, {"exported", VELLICOR_FFI_PATH});
}

// Baseline: the load's SQLite work alone, every column read, nothing kept.
// Returns the rows stepped.
std::int64_t bare_scan(const std::string& path) {
  sqlite3* db = open_db(path);
  exec(db, kCreateSql);
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v3(db, kSelectSql, -1, 0, &stmt, nullptr), db, "prepare");
  std::int64_t count = 0, checksum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int column = 0; column < 6; ++column) {
      if (sqlite3_column_type(stmt, column) == SQLITE_TEXT) {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, column));
        checksum += sqlite3_column_bytes(stmt, column);
      } else {
        checksum += sqlite3_column_int64(stmt, column);
      }
    }
    ++count;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(checksum);
  return count;
}

void BM_BareScan(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& path = file_of(rows).path;
  for (auto _ : state) {
    if (bare_scan(path) != rows) state.SkipWithError("scan failed");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// The bare scan timed in a fresh process, as BM_LoadExported is: the
// baseline of the first load a host makes.
void BM_BareScanFresh(benchmark::State& state) { time_in_fresh_processes(state, {"scan"}); }

void BM_MemoryPerBlock(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const FileInfo& file = file_of(rows);
  for (auto _ : state) {
    const std::string out = run_fresh({"memory", file.path});
    long long loaded = 0;
    unsigned long long after = 0, peak = 0;
    if (std::sscanf(out.c_str(), "%lld %llu %llu", &loaded, &after, &peak) != 3 || loaded != rows) {
      state.SkipWithError("memory helper failed");
      break;
    }
    state.counters["rss_per_block"] = static_cast<double>(after) / rows;
    state.counters["peak_per_block"] = static_cast<double>(peak) / rows;
    state.counters["payload_per_block"] = file.payload_per_row;
  }
}

void register_load_benchmarks() {
  std::vector<int> sizes = {100'000, 1'000'000};
  if (const char* huge = std::getenv("BENCH_HUGE"); huge != nullptr && huge[0] == '1')
    sizes.push_back(10'000'000);
  for (const int rows : sizes) {
    const int iterations = rows >= 1'000'000 ? 2 : 10;
    benchmark::RegisterBenchmark("BM_Load", BM_Load)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_LoadOneThread", BM_LoadOneThread)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_LoadExported", BM_LoadExported)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_BareScan", BM_BareScan)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_BareScanFresh", BM_BareScanFresh)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_MemoryPerBlock", BM_MemoryPerBlock)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
}

// ---- save ---------------------------------------------------------------------

std::vector<VellicorBlockData> save_records() {
  std::vector<VellicorBlockData> records;
  records.reserve(kSaveKeys);
  const std::vector<std::string> ids = machine_ids();
  std::mt19937_64 random(7);
  for (int i = 0; i < kSaveKeys; ++i) {
    records.push_back(VellicorBlockData{kWorlds[i % 5], i % 1000 - 500, (i / 1000) % 256 - 64,
                                        i / 256000, ids[random() % ids.size()],
                                        machine_data(random)});
  }
  return records;
}

// A fresh file holding the empty table, for each timed save.
std::string fresh_save_file(const char* name) {
  const std::string path = (program_dir() / name).string();
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(path + suffix);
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
    for (const VellicorBlockData& r : records)
      store.put_block({r.world, r.x, r.y, r.z}, r.id, r.data);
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
    std::sort(records.begin(), records.end(),
              [](const VellicorBlockData& a, const VellicorBlockData& b) {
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
      sqlite3_bind_text(stmt, 1, r.world.data(), static_cast<int>(r.world.size()),
                        SQLITE_TRANSIENT);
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
BENCHMARK(BM_BareInsert100k)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "memory") == 0) return measure_memory(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "exported") == 0)
    return time_exported_load(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "scan") == 0) return time_fresh_scan(argv[2]);
  register_load_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
