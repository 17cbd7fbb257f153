// The block and database exports, through the built library, each scenario
// in a process of its own that loads the library itself.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <test_support/fresh_process.h>
#include <test_support/temp_dir.h>
#include "vellicor_ffi.h"

namespace {

using PutFn = int32_t (*)(const char*, int32_t, int32_t, int32_t, const char*, const char*);
using RemoveFn = int32_t (*)(const char*, int32_t, int32_t, int32_t);
using GetFn = char* (*)(const char*, int32_t, int32_t, int32_t);
using CountFn = uint64_t (*)();
using DbFn = int64_t (*)(const char*);
using FreeFn = void (*)(char*);

// The exports a scenario uses, resolved in the scenario's process.
struct Blocks {
  explicit Blocks(const FreshLibrary& lib)
      : put(lib.get<PutFn>("vellicor_put_block")),
        remove(lib.get<RemoveFn>("vellicor_remove_block")),
        get_id(lib.get<GetFn>("vellicor_get_block_id")),
        get_data(lib.get<GetFn>("vellicor_get_block_data")),
        dirty(lib.get<CountFn>("vellicor_get_dirty_block_count")),
        count(lib.get<CountFn>("vellicor_get_total_block_count")),
        load(lib.get<DbFn>("vellicor_load_sqlite_db")),
        save(lib.get<DbFn>("vellicor_save_sqlite_db")),
        release(lib.get<FreeFn>("vellicor_free_string")) {}

  // An owned result turned into a value and released; "<null>" for NULL.
  std::string take(char* s) const {
    if (s == nullptr) return "<null>";
    std::string copy(s);
    release(s);
    return copy;
  }
  std::string id(const char* world, int32_t x, int32_t y, int32_t z) const {
    return take(get_id(world, x, y, z));
  }
  std::string data(const char* world, int32_t x, int32_t y, int32_t z) const {
    return take(get_data(world, x, y, z));
  }

  PutFn put;
  RemoveFn remove;
  GetFn get_id, get_data;
  CountFn dirty, count;
  DbFn load, save;
  FreeFn release;
};

using test_support::TempDir;

const char* const kBadUtf8 = "w\xC3";  // truncated two-byte sequence

TEST(BlockExports, BadArgumentsChangeNothing) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const Blocks v(lib);
    // A NULL path is rejected before anything else happens.
    FRESH_CHECK(v.load(nullptr) == -1);
    FRESH_CHECK(v.save(nullptr) == -1);

    FRESH_CHECK(v.put("kept", 1, 2, 3, "id", "data") == 1);
    struct PutCase {
      const char *world, *id, *data;
    };
    const PutCase bad_puts[] = {
        {nullptr, "x", "x"},     {"kept", nullptr, "x"},  {kBadUtf8, "x", "x"},
        {"kept", kBadUtf8, "x"}, {"kept", "x", kBadUtf8},
    };
    for (const PutCase& c : bad_puts) FRESH_CHECK(v.put(c.world, 1, 2, 3, c.id, c.data) == 0);
    for (const char* world : {static_cast<const char*>(nullptr), kBadUtf8}) {
      FRESH_CHECK(v.remove(world, 1, 2, 3) == 0);
      FRESH_CHECK(v.get_id(world, 1, 2, 3) == nullptr);
      FRESH_CHECK(v.get_data(world, 1, 2, 3) == nullptr);
    }
    FRESH_CHECK(v.count() == 1);
    FRESH_CHECK(v.dirty() == 1);
    FRESH_CHECK(v.id("kept", 1, 2, 3) == "id");
    FRESH_CHECK(v.data("kept", 1, 2, 3) == "data");
  });
}

TEST(BlockExports, PutGetRemove) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const Blocks v(lib);
    FRESH_CHECK(v.count() == 0 && v.dirty() == 0);
    FRESH_CHECK(v.put("ops", -5, 70, 9, "vellicor:furnace", nullptr) == 1);  // NULL data is ""
    FRESH_CHECK(v.put("OPS", -5, 70, 9, "other case", "{}") == 1);
    FRESH_CHECK(v.put("ops", -5, 70, 9, "vellicor:furnace", "lit") == 1);  // replaces
    FRESH_CHECK(v.id("ops", -5, 70, 9) == "vellicor:furnace");
    FRESH_CHECK(v.data("ops", -5, 70, 9) == "lit");
    FRESH_CHECK(v.data("OPS", -5, 70, 9) == "{}");
    FRESH_CHECK(v.id("ops", -5, 70, 8) == "<null>");
    FRESH_CHECK(v.count() == 2 && v.dirty() == 2);

    FRESH_CHECK(v.remove("ops", -5, 70, 9) == 1);
    FRESH_CHECK(v.remove("ops", -5, 70, 9) == 0);
    FRESH_CHECK(v.id("ops", -5, 70, 9) == "<null>");
    FRESH_CHECK(v.data("ops", -5, 70, 9) == "<null>");
    FRESH_CHECK(v.count() == 1 && v.dirty() == 2);
  });
}

TEST(BlockExports, LoadCreatesMissingFileAndEmptyPathLoadsNothing) {
  TempDir dir;
  const std::string path = dir.file("new.db");
  const std::string missing_dir = dir.file("absent/x.db");
  run_in_fresh_process(VELLICOR_FFI_PATH, [&](const FreshLibrary& lib) {
    const Blocks v(lib);
    FRESH_CHECK(v.load(path.c_str()) == 0);
    FRESH_CHECK(std::filesystem::exists(path));
    FRESH_CHECK(v.load("") == 0);
    FRESH_CHECK(v.load(missing_dir.c_str()) == -1);
    FRESH_CHECK(v.count() == 0);
    // Nothing dirty: no file is opened, so none is created.
    FRESH_CHECK(v.save(missing_dir.c_str()) == 0);
  });
}

// A path is a file name, not text: bytes that are not UTF-8 (a folder named
// in a Latin-1 file-name encoding) open exactly the file they name. Windows
// names files in UTF-16 and the path is read as UTF-8 there, so there the
// same folder is named by its UTF-8 bytes.
TEST(BlockExports, PathBytesNeedNotBeUtf8) {
  TempDir dir;
#ifdef _WIN32
  const std::string folder = dir.file("Mis M\xC3\xA1quinas");
  const auto file_name = [](const std::string& bytes) {
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
  };
#else
  const std::string folder = dir.file("Mis M\xE1quinas");
  const auto file_name = [](const std::string& bytes) { return std::filesystem::path(bytes); };
#endif
  std::filesystem::create_directory(file_name(folder));
  const std::string path = folder + "/bloques.db";
  run_in_fresh_process(VELLICOR_FFI_PATH, [&](const FreshLibrary& lib) {
    const Blocks v(lib);
    FRESH_CHECK(v.load(path.c_str()) == 0);
    FRESH_CHECK(v.put("latin1", 1, 1, 1, "vorn:x", "") == 1);
    FRESH_CHECK(v.save(path.c_str()) == 1);
  });
  EXPECT_TRUE(std::filesystem::exists(file_name(path)));
  run_in_fresh_process(VELLICOR_FFI_PATH, [&](const FreshLibrary& lib) {
    const Blocks v(lib);
    FRESH_CHECK(v.load(path.c_str()) == 1);
    FRESH_CHECK(v.id("latin1", 1, 1, 1) == "vorn:x");
  });
}

// put -> save, then another process loads the same records; remove -> save
// deletes the row.
TEST(BlockExports, SavedBlocksLoadInAFreshProcess) {
  TempDir dir;
  const std::string path = dir.file("round_trip.db");
  run_in_fresh_process(VELLICOR_FFI_PATH, [&](const FreshLibrary& lib) {
    const Blocks v(lib);
    FRESH_CHECK(v.load(path.c_str()) == 0);  // creates the table
    FRESH_CHECK(v.put("round_trip", 1, 2, 3, "vellicor:solar", "{\"energy\":5}") == 1);
    FRESH_CHECK(v.put("Round_Trip", 1, 2, 3, "upper", nullptr) == 1);
    FRESH_CHECK(v.put("mundo_ñ", INT32_MIN, 0, INT32_MAX, "piedra é", "ü") == 1);
    FRESH_CHECK(v.save(path.c_str()) == 3);
    FRESH_CHECK(v.dirty() == 0);
    FRESH_CHECK(v.save(path.c_str()) == 0);
  });
  run_in_fresh_process(VELLICOR_FFI_PATH, [&](const FreshLibrary& lib) {
    const Blocks v(lib);
    FRESH_CHECK(v.load(path.c_str()) == 3);
    FRESH_CHECK(v.count() == 3 && v.dirty() == 0);
    FRESH_CHECK(v.id("round_trip", 1, 2, 3) == "vellicor:solar");
    FRESH_CHECK(v.data("round_trip", 1, 2, 3) == "{\"energy\":5}");
    FRESH_CHECK(v.id("Round_Trip", 1, 2, 3) == "upper");
    FRESH_CHECK(v.data("Round_Trip", 1, 2, 3) == "");
    FRESH_CHECK(v.id("mundo_ñ", INT32_MIN, 0, INT32_MAX) == "piedra é");
    FRESH_CHECK(v.data("mundo_ñ", INT32_MIN, 0, INT32_MAX) == "ü");

    FRESH_CHECK(v.remove("round_trip", 1, 2, 3) == 1);
    FRESH_CHECK(v.save(path.c_str()) == 1);
  });
  run_in_fresh_process(VELLICOR_FFI_PATH, [&](const FreshLibrary& lib) {
    const Blocks v(lib);
    FRESH_CHECK(v.load(path.c_str()) == 2);
    FRESH_CHECK(v.id("round_trip", 1, 2, 3) == "<null>");
    FRESH_CHECK(v.id("Round_Trip", 1, 2, 3) == "upper");
  });
}

}  // namespace
