// A small host that loads the built libraries with dlopen() and resolves the
// exports by name, the way a Java plugin binds them, then shows a few calls.
#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include <unistd.h>

#include "quorvane_ffi.h"
#include "vellicor_ffi.h"

namespace {

// Loads the library with every symbol bound at load time and kept local to this handle, so an
// unresolved dependency fails here rather than at the first call. On failure it prints dlerror()'s
// reason and exits with status 1, so callers never receive nullptr.
void* open_library(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    std::exit(1);
  }
  return handle;
}

// Looks up name and casts it to the function pointer type Fn that the caller chooses. Nothing
// checks Fn against the export's real signature, so calling through a mismatched type is undefined
// behaviour. A missing export also exits with status 1.
template <class Fn>
Fn resolve(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "missing export %s\n", name);
    std::exit(1);
  }
  return reinterpret_cast<Fn>(symbol);
}

void vellicor_demo(const char* path) {
  void* lib = open_library(path);
  // These signatures are written out by hand. The setters below instead take their types from the
  // header declarations through decltype, so those cannot drift from the header.
  auto tick = resolve<TickCycleResult (*)()>(lib, "vellicor_execute_tick_cycle");
  auto blocks = resolve<uint64_t (*)()>(lib, "vellicor_get_total_block_count");
  auto generated = resolve<uint64_t (*)()>(lib, "vellicor_last_generated_energy");
  auto unmet = resolve<uint64_t (*)()>(lib, "vellicor_last_unmet_demand");
  auto wasted = resolve<uint64_t (*)()>(lib, "vellicor_last_wasted_energy");

  auto sum = resolve<int32_t (*)(const int32_t*, size_t)>(lib, "vellicor_sum_saturating");

  auto put = resolve<int32_t (*)(const char*, int32_t, int32_t, int32_t, const char*, const char*)>(
      lib, "vellicor_put_block");
  auto remove =
      resolve<int32_t (*)(const char*, int32_t, int32_t, int32_t)>(lib, "vellicor_remove_block");
  auto get_id =
      resolve<char* (*)(const char*, int32_t, int32_t, int32_t)>(lib, "vellicor_get_block_id");
  auto get_data =
      resolve<char* (*)(const char*, int32_t, int32_t, int32_t)>(lib, "vellicor_get_block_data");
  auto dirty = resolve<uint64_t (*)()>(lib, "vellicor_get_dirty_block_count");
  auto load = resolve<int64_t (*)(const char*)>(lib, "vellicor_load_sqlite_db");
  auto save = resolve<int64_t (*)(const char*)>(lib, "vellicor_save_sqlite_db");
  auto release = resolve<void (*)(char*)>(lib, "vellicor_free_string");

  // decltype(&vellicor_set_generator) is the pointer type declared in vellicor_ffi.h, so resolve<>
  // gets exactly that signature.
  auto set_generator = resolve<decltype(&vellicor_set_generator)>(lib, "vellicor_set_generator");
  auto set_capacitor = resolve<decltype(&vellicor_set_capacitor)>(lib, "vellicor_set_capacitor");
  auto set_consumer = resolve<decltype(&vellicor_set_consumer)>(lib, "vellicor_set_consumer");
  auto remove_node =
      resolve<decltype(&vellicor_remove_energy_node)>(lib, "vellicor_remove_energy_node");
  auto get_node = resolve<decltype(&vellicor_get_energy_node)>(lib, "vellicor_get_energy_node");
  auto node_count =
      resolve<decltype(&vellicor_get_energy_node_count)>(lib, "vellicor_get_energy_node_count");
  auto last_report =
      resolve<decltype(&vellicor_last_energy_report)>(lib, "vellicor_last_energy_report");

  std::printf("libvellicor_ffi: %s\n", path);
  // mkdtemp rewrites the six X's in place with a unique suffix, so dir must be a writable array
  // and not a string literal.
  char dir[] = "/tmp/vellicor-demo-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const std::string db = std::string(dir) + "/blocks.db";
  // The PRId64 and PRIu64 macros from <cinttypes> match the fixed-width return types on every
  // platform, where %ld or %lld would not.
  std::printf("  load %s: %" PRId64 " rows\n", db.c_str(), load(db.c_str()));
  put("world", 0, 64, 0, "vellicor:solar_panel", "{\"energy\":0}");
  put("world_nether", 10, 32, -5, "vellicor:battery", "");
  std::printf("  put 2 blocks: %" PRIu64 " dirty\n", dirty());
  std::printf("  save: %" PRId64 " keys written\n", save(db.c_str()));
  remove("world_nether", 10, 32, -5);
  std::printf("  remove 1 block, save: %" PRId64 " keys written\n", save(db.c_str()));
  // Both strings come from the library and are handed back through vellicor_free_string, not
  // free(). A null result prints as "(none)".
  char* id = get_id("world", 0, 64, 0);
  char* data = get_data("world", 0, 64, 0);
  std::printf("  block (world, 0, 64, 0): id %s, data %s\n", id ? id : "(none)",
              data ? data : "(none)");
  release(id);
  release(data);
  std::printf("  blocks in store: %" PRIu64 "\n", blocks());
  for (int i = 0; i < 3; ++i) {
    // tick_index and machines_ticked come from the returned struct. The energy totals come from
    // separate getters read after the tick.
    const TickCycleResult r = tick();
    std::printf("  tick %" PRIu64 ": machines ticked %" PRIu64 ", generated %" PRIu64
                ", unmet %" PRIu64 ", wasted %" PRIu64 "\n",
                r.tick_index, r.machines_ticked, generated(), unmet(), wasted());
  }

  // A small network: a solar panel of 8 per tick, a furnace needing 5, a
  // battery of 10 holding 2. The surplus charges the battery until it is
  // full; then the panel is removed and the battery feeds the furnace.
  set_generator(0, 64, 0, 8);
  set_consumer(1, 64, 0, 5);
  set_capacitor(10, 32, -5, 10, 2);
  std::printf("  energy network: %" PRIu64 " nodes\n", node_count());
  for (int i = 0; i < 6; ++i) {
    // On the fourth pass (i == 3) the generator at (0, 64, 0) is removed before the tick, so
    // passes 3 to 5 run without it. The int32_t result is printed with %d.
    if (i == 3) {
      std::printf("  remove the generator: %d\n", remove_node(0, 64, 0));
    }
    tick();
    VellicorEnergyReport r;
    last_report(&r);
    uint64_t stored = 0;
    // The two nullptr arguments skip outputs this demo does not use; only the battery's stored
    // amount is read.
    get_node(10, 32, -5, nullptr, nullptr, &stored);
    std::printf("  energy: generated %" PRIu64 ", demand %" PRIu64 ", delivered %" PRIu64
                ", charged %" PRIu64 ", discharged %" PRIu64 ", wasted %" PRIu64 ", unmet %" PRIu64
                "; battery %" PRIu64 "/10\n",
                r.generated_energy, r.total_demand, r.delivered_energy, r.charged_energy,
                r.discharged_energy, r.wasted_energy, r.unmet_demand, stored);
  }
  // rmdir only removes an empty directory, so any file left beside blocks.db keeps the directory
  // in place.
  std::remove(db.c_str());
  rmdir(dir);
  // 2147483647 is INT32_MAX, so plain int32 addition of the first two values would overflow. These
  // inputs exercise the export at that edge.
  const int32_t values[] = {2147483647, 1, -1};
  std::printf("  saturating sum of {2147483647, 1, -1}: %d\n", sum(values, 3));
}

void quorvane_demo(const char* path) {
  void* lib = open_library(path);
  // A null result is printed as "(clean)". Each result goes back through quorvane_free_string.
  auto inspect = resolve<char* (*)(const char*)>(lib, "quorvane_chat_filter_inspect");
  auto release = resolve<void (*)(char*)>(lib, "quorvane_free_string");
  auto natural = resolve<int (*)(const char*)>(lib, "quorvane_is_boss_natural");
  auto aura = resolve<int (*)(double, double, double, double, double, double, double)>(
      lib, "quorvane_check_boss_aura");
  auto clock = resolve<uint8_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(
      lib, "quorvane_evaluate_clock");
  auto troll = resolve<char* (*)(uint32_t, const char*)>(lib, "quorvane_execute_troll");
  auto status = resolve<char* (*)(uint64_t, uint64_t, uint32_t, uint32_t, double, double, double)>(
      lib, "quorvane_format_tps_message");

  std::printf("libquorvane_ffi: %s\n", path);
  // A range-for over a braced list of const char* needs <initializer_list>. The third message
  // holds raw UTF-8 bytes.
  for (const char* message : {"Vendo XRAY barato", "hola a todos", "\xE2\x84\xAAillaura gratis"}) {
    char* word = inspect(message);
    std::printf("  chat \"%s\" -> %s\n", message, word ? word : "(clean)");
    release(word);
  }
  for (const char* boss : {"Kraken", "wither_storm", "nadie"}) {
    std::printf("  boss %s natural: %d\n", boss, natural(boss));
  }
  // The distance from (0,0,0) to (3,4,0) is exactly 5 (a 3-4-5 triangle), so radii 5 and 4.999 sit
  // on either side of the boundary.
  std::printf("  aura (0,0,0)-(3,4,0) radius 5: %d, radius 4.999: %d\n", aura(0, 0, 0, 3, 4, 0, 5),
              aura(0, 0, 0, 3, 4, 0, 4.999));
  std::printf("  clock at (10, 64, -20), 43 activations:");
  // The same position is activated 43 times. Each uint8_t result is promoted to int for %d.
  for (int i = 0; i < 43; ++i) std::printf(" %d", clock(10, 64, -20, 1, 0));
  std::printf("\n");
  char* line = troll(0, "Nube42");
  std::printf("  troll: %s\n", line);
  release(line);
  char* message = status(4096, 8192, 0, 50, 20.0, 19.5, 18.2);
  std::printf("  status message:\n%s\n", message);
  release(message);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[1] and argv[2] override the VELLICOR_FFI_PATH and QUORVANE_FFI_PATH macros. The vellicor
  // demo runs first, and any load or lookup failure there exits before quorvane is opened.
  const char* vellicor_path = argc > 1 ? argv[1] : VELLICOR_FFI_PATH;
  const char* quorvane_path = argc > 2 ? argv[2] : QUORVANE_FFI_PATH;
  vellicor_demo(vellicor_path);
  quorvane_demo(quorvane_path);
  return 0;
}
