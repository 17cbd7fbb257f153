// The block and database exports, called through the built library as a
// host calls them. The library's store is one per process and shared by all
// tests here, so each test uses worlds of its own and checks differences.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vellicor_ffi.h"

namespace {

struct Exports {
  int32_t (*put)(const char*, int32_t, int32_t, int32_t, const char*, const char*);
  int32_t (*remove)(const char*, int32_t, int32_t, int32_t);
  char* (*get_id)(const char*, int32_t, int32_t, int32_t);
  char* (*get_data)(const char*, int32_t, int32_t, int32_t);
  uint64_t (*dirty)();
  uint64_t (*count)();
  int64_t (*load)(const char*);
  int64_t (*save)(const char*);
  void (*release)(char*);
};

const Exports& lib() {
  static const Exports exports = [] {
    void* handle = dlopen(VELLICOR_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      ADD_FAILURE() << dlerror();
      std::abort();
    }
    auto sym = [&](const char* name) {
      void* s = dlsym(handle, name);
      if (s == nullptr) std::abort();
      return s;
    };
    Exports e;
    e.put = reinterpret_cast<decltype(e.put)>(sym("vellicor_put_block"));
    e.remove = reinterpret_cast<decltype(e.remove)>(sym("vellicor_remove_block"));
    e.get_id = reinterpret_cast<decltype(e.get_id)>(sym("vellicor_get_block_id"));
    e.get_data = reinterpret_cast<decltype(e.get_data)>(sym("vellicor_get_block_data"));
    e.dirty = reinterpret_cast<decltype(e.dirty)>(sym("vellicor_get_dirty_block_count"));
    e.count = reinterpret_cast<decltype(e.count)>(sym("vellicor_get_total_block_count"));
    e.load = reinterpret_cast<decltype(e.load)>(sym("vellicor_load_sqlite_db"));
    e.save = reinterpret_cast<decltype(e.save)>(sym("vellicor_save_sqlite_db"));
    e.release = reinterpret_cast<decltype(e.release)>(sym("vellicor_free_string"));
    return e;
  }();
  return exports;
}

// An owned result string turned into a value (and released).
std::optional<std::string> take(char* s) {
  if (s == nullptr) return std::nullopt;
  std::string copy(s);
  lib().release(s);
  return copy;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellicor-ffi-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs the fresh-process loader and returns its output lines.
std::vector<std::string> load_in_fresh_process(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(VELLICOR_FFI_FRESH_LOAD)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "helper status " << status;
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

// What the fresh process should report for the file: every row loaded.
std::string loaded_line(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  long long rows = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM vellicor_blocks", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    rows = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return "loaded " + std::to_string(rows) + " count " + std::to_string(rows);
}

const char* const kBadUtf8 = "w\xC3";  // truncated two-byte sequence

TEST(BlockExports, BadArgumentsChangeNothing) {
  const Exports& v = lib();
  ASSERT_EQ(v.put("bad_args", 1, 2, 3, "kept", "kept"), 1);
  const uint64_t blocks = v.count();
  const uint64_t dirty = v.dirty();

  struct PutCase {
    const char *world, *id, *data;
  };
  const PutCase bad_puts[] = {
      {nullptr, "id", "d"}, {"bad_args", nullptr, "d"}, {kBadUtf8, "id", "d"},
      {"bad_args", kBadUtf8, "d"}, {"bad_args", "id", kBadUtf8},
  };
  for (const PutCase& c : bad_puts) EXPECT_EQ(v.put(c.world, 1, 2, 3, c.id, c.data), 0);
  for (const char* world : {static_cast<const char*>(nullptr), kBadUtf8}) {
    EXPECT_EQ(v.remove(world, 1, 2, 3), 0);
    EXPECT_EQ(v.get_id(world, 1, 2, 3), nullptr);
    EXPECT_EQ(v.get_data(world, 1, 2, 3), nullptr);
    EXPECT_EQ(v.load(world), -1);
    EXPECT_EQ(v.save(world), -1);
  }
  EXPECT_EQ(v.count(), blocks);
  EXPECT_EQ(v.dirty(), dirty);
  EXPECT_EQ(take(v.get_id("bad_args", 1, 2, 3)), "kept");
  EXPECT_EQ(take(v.get_data("bad_args", 1, 2, 3)), "kept");
}

TEST(BlockExports, PutGetRemove) {
  const Exports& v = lib();
  const uint64_t blocks = v.count();
  const uint64_t dirty = v.dirty();
  ASSERT_EQ(v.put("ops", -5, 70, 9, "vellicor:furnace", nullptr), 1);  // NULL data is ""
  ASSERT_EQ(v.put("OPS", -5, 70, 9, "other case", "{}"), 1);
  EXPECT_EQ(take(v.get_id("ops", -5, 70, 9)), "vellicor:furnace");
  EXPECT_EQ(take(v.get_data("ops", -5, 70, 9)), "");
  EXPECT_EQ(take(v.get_data("OPS", -5, 70, 9)), "{}");
  EXPECT_EQ(v.count(), blocks + 2);
  EXPECT_EQ(v.dirty(), dirty + 2);

  EXPECT_EQ(v.remove("ops", -5, 70, 9), 1);
  EXPECT_EQ(v.remove("ops", -5, 70, 9), 0);
  EXPECT_EQ(take(v.get_id("ops", -5, 70, 9)), std::nullopt);
  EXPECT_EQ(take(v.get_data("ops", -5, 70, 9)), std::nullopt);
  EXPECT_EQ(v.count(), blocks + 1);
  EXPECT_EQ(v.dirty(), dirty + 2);
}

TEST(BlockExports, LoadCreatesMissingFileAndEmptyPathLoadsNothing) {
  const Exports& v = lib();
  TempDir dir;
  const std::string path = dir.file("new.db");
  const uint64_t blocks = v.count();
  EXPECT_EQ(v.load(path.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(v.load(""), 0);
  EXPECT_EQ(v.load(dir.file("absent/x.db").c_str()), -1);
  EXPECT_EQ(v.count(), blocks);
}

// put -> save -> another process loads the same records; remove -> save
// deletes the row.
TEST(BlockExports, SavedBlocksLoadInAFreshProcess) {
  const Exports& v = lib();
  TempDir dir;
  const std::string path = dir.file("round_trip.db");
  ASSERT_EQ(v.load(path.c_str()), 0);  // creates the table
  ASSERT_EQ(v.put("round_trip", 1, 2, 3, "vellicor:solar", "{\"energy\":5}"), 1);
  ASSERT_EQ(v.put("Round_Trip", 1, 2, 3, "upper", nullptr), 1);
  ASSERT_EQ(v.put("mundo_ñ", INT32_MIN, 0, INT32_MAX, "piedra é", "ü"), 1);

  const uint64_t dirty = v.dirty();  // other tests' keys are saved too
  EXPECT_EQ(v.save(path.c_str()), static_cast<int64_t>(dirty));
  EXPECT_EQ(v.dirty(), 0u);
  EXPECT_EQ(v.save(path.c_str()), 0);

  const std::vector<std::string> keys = {"round_trip", "1",           "2", "3",
                                         "Round_Trip", "1",           "2", "3",
                                         "mundo_ñ",    "-2147483648", "0", "2147483647"};
  std::vector<std::string> args{path};
  args.insert(args.end(), keys.begin(), keys.end());
  auto lines = load_in_fresh_process(args);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], loaded_line(path));
  EXPECT_EQ(lines[1], "vellicor:solar\t{\"energy\":5}");
  EXPECT_EQ(lines[2], "upper\t");
  EXPECT_EQ(lines[3], "piedra é\tü");

  ASSERT_EQ(v.remove("round_trip", 1, 2, 3), 1);
  EXPECT_EQ(v.save(path.c_str()), 1);
  lines = load_in_fresh_process(args);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "absent");
  EXPECT_EQ(lines[2], "upper\t");
  EXPECT_EQ(lines[0], loaded_line(path));
  EXPECT_EQ(lines[3], "piedra é\tü");
}

}  // namespace
