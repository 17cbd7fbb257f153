// Loads a block database into a freshly started process through the built
// library, and prints what it holds for the keys given:
//   fresh_load <db> [<world> <x> <y> <z>]...
// Output: "loaded <n> count <blocks>", then one line per key, "<id>\t<data>"
// or "absent". Exit status 0 unless the library cannot be used.
#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "vellicor_ffi.h"

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 4 != 0) return 2;
  void* lib = dlopen(VELLICOR_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 3;
  auto load = reinterpret_cast<int64_t (*)(const char*)>(dlsym(lib, "vellicor_load_sqlite_db"));
  auto count = reinterpret_cast<uint64_t (*)()>(dlsym(lib, "vellicor_get_total_block_count"));
  using Getter = char* (*)(const char*, int32_t, int32_t, int32_t);
  auto get_id = reinterpret_cast<Getter>(dlsym(lib, "vellicor_get_block_id"));
  auto get_data = reinterpret_cast<Getter>(dlsym(lib, "vellicor_get_block_data"));
  auto release = reinterpret_cast<void (*)(char*)>(dlsym(lib, "vellicor_free_string"));
  if (!load || !count || !get_id || !get_data || !release) return 4;

  const int64_t loaded = load(argv[1]);
  std::printf("loaded %" PRId64 " count %" PRIu64 "\n", loaded, count());
  for (int i = 2; i + 3 < argc; i += 4) {
    const auto x = static_cast<int32_t>(std::strtol(argv[i + 1], nullptr, 10));
    const auto y = static_cast<int32_t>(std::strtol(argv[i + 2], nullptr, 10));
    const auto z = static_cast<int32_t>(std::strtol(argv[i + 3], nullptr, 10));
    char* id = get_id(argv[i], x, y, z);
    char* data = get_data(argv[i], x, y, z);
    if (id == nullptr || data == nullptr) {
      std::printf("absent\n");
    } else {
      std::printf("%s\t%s\n", id, data);
    }
    release(id);
    release(data);
  }
  return 0;
}
