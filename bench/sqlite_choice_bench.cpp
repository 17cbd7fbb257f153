// The bundled SQLite against the system's, on the same file, in one process.
//
// Two builds of libvellicor_ffi from the same sources: the shipped one, with
// its own SQLite inside (hidden), and vellicor_ffi_system_sqlite, linked
// against the machine's libsqlite3.so.0 (what -DVELLICOR_SYSTEM_SQLITE=ON
// builds). Both are dlopen-ed as a host would, each with its own store, and
// take turns on one database file:
//  - BM_Load/<sqlite>: vellicor_load_sqlite_db of the whole file (100,000
//    rows; the store already holds them after the first pass, as on a
//    server that reloads);
//  - BM_Save/<sqlite>: 10,000 blocks put (untimed), then
//    vellicor_save_sqlite_db writing those keys in one transaction.
// Run with --benchmark_enable_random_interleaving=true and repetitions to
// compare the two on a machine whose speed drifts.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vellicor_ffi.h"

namespace {

constexpr int kRows = 100'000;
constexpr int kSaveKeys = 10'000;
const char* const kWorlds[] = {"world", "world_nether", "world_the_end", "farm", "creative"};

struct Library {
  const char* name = nullptr;
  void* handle = nullptr;
  decltype(&vellicor_load_sqlite_db) load = nullptr;
  decltype(&vellicor_save_sqlite_db) save = nullptr;
  decltype(&vellicor_put_block) put = nullptr;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_sqlite_choice: %s\n", what.c_str());
  std::exit(1);
}

template <typename Fn>
Fn resolve(void* handle, const char* name) {
  void* address = dlsym(handle, name);
  if (address == nullptr) fail(std::string("missing export ") + name);
  return reinterpret_cast<Fn>(address);
}

Library open_library(const char* name, const char* path) {
  Library lib;
  lib.name = name;
  lib.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib.handle == nullptr) fail(std::string("cannot load ") + path + ": " + dlerror());
  lib.load = resolve<decltype(lib.load)>(lib.handle, "vellicor_load_sqlite_db");
  lib.save = resolve<decltype(lib.save)>(lib.handle, "vellicor_save_sqlite_db");
  lib.put = resolve<decltype(lib.put)>(lib.handle, "vellicor_put_block");
  return lib;
}

// Which SQLite a library runs on: the system build reaches libsqlite3.so.0
// through its dependencies, the bundled build shows no sqlite3_* symbol at
// all. A mix-up would compare a build with itself.
void check_sqlite_of(const Library& bundled, const Library& system) {
  if (dlsym(bundled.handle, "sqlite3_libversion") != nullptr) {
    fail("the bundled build exposes sqlite3_libversion");
  }
  auto version = reinterpret_cast<const char* (*)()>(dlsym(system.handle, "sqlite3_libversion"));
  Dl_info info{};
  if (version == nullptr || dladdr(reinterpret_cast<void*>(version), &info) == 0 ||
      std::string(info.dli_fname).find("libsqlite3") == std::string::npos) {
    fail("the system build does not run on the system's libsqlite3");
  }
  std::printf("bundled SQLite: inside %s\nsystem SQLite: %s from %s\n", VELLICOR_FFI_PATH,
              version(), info.dli_fname);
}

// Block i of the file: five worlds, distinct coordinates, 40-odd bytes of
// data that change with `round`, so that every save writes new content.
void put_block(const Library& lib, int i, int round) {
  const std::string id = "vorn:machine_" + std::to_string(i % 300);
  const std::string data = "energy=" + std::to_string((i * 7919 + round) % 100000) +
                           ";facing=north;owner=player" + std::to_string(i % 50);
  if (lib.put(kWorlds[i % 5], i % 2000 - 1000, (i / 2000) % 384 - 64, i / (2000 * 384), id.c_str(),
              data.c_str()) != 1) {
    fail("put failed");
  }
}

Library bundled;
Library system_sqlite;
std::string db_path;

void BM_Load(benchmark::State& state, const Library* lib) {
  for (auto _ : state) {
    const std::int64_t rows = lib->load(db_path.c_str());
    if (rows != kRows) {
      state.SkipWithError("load did not read every row");
      break;
    }
  }
}

void BM_Save(benchmark::State& state, const Library* lib) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (int i = 0; i < kSaveKeys; ++i) put_block(*lib, i * (kRows / kSaveKeys), round);
    state.ResumeTiming();
    if (lib->save(db_path.c_str()) != kSaveKeys) {
      state.SkipWithError("save did not write every key");
      break;
    }
  }
}

BENCHMARK_CAPTURE(BM_Load, bundled, &bundled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, system, &system_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Save, bundled, &bundled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Save, system, &system_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bundled = open_library("bundled", VELLICOR_FFI_PATH);
  system_sqlite = open_library("system", VELLICOR_FFI_SYSTEM_SQLITE_PATH);
  check_sqlite_of(bundled, system_sqlite);

  // The file, written fresh by the bundled build and read back by both: a
  // file one SQLite wrote must be what the other reads.
  db_path =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sqlite_choice.db").string();
  std::filesystem::remove(db_path);
  if (bundled.load(db_path.c_str()) != 0) fail("cannot create " + db_path);
  for (int i = 0; i < kRows; ++i) put_block(bundled, i, 0);
  if (bundled.save(db_path.c_str()) != kRows) fail("cannot write " + db_path);
  for (const Library* lib : {&bundled, &system_sqlite}) {
    if (lib->load(db_path.c_str()) != kRows)
      fail(std::string(lib->name) + " build cannot read the file");
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(db_path);
  return 0;
}
