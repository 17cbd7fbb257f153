// A small host that loads the built libraries with dlopen() and resolves the
// exports by name, the way a Java plugin binds them, then shows a few calls.
#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "vellicor_ffi.h"

namespace {

void* open_library(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    std::exit(1);
  }
  return handle;
}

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
  auto tick = resolve<TickCycleResult (*)()>(lib, "vellicor_execute_tick_cycle");
  auto blocks = resolve<uint64_t (*)()>(lib, "vellicor_get_total_block_count");
  auto generated = resolve<uint64_t (*)()>(lib, "vellicor_last_generated_energy");
  auto unmet = resolve<uint64_t (*)()>(lib, "vellicor_last_unmet_demand");
  auto wasted = resolve<uint64_t (*)()>(lib, "vellicor_last_wasted_energy");

  std::printf("libvellicor_ffi: %s\n", path);
  std::printf("  blocks in store: %" PRIu64 "\n", blocks());
  for (int i = 0; i < 3; ++i) {
    const TickCycleResult r = tick();
    std::printf("  tick %" PRIu64 ": machines ticked %" PRIu64 ", generated %" PRIu64
                ", unmet %" PRIu64 ", wasted %" PRIu64 "\n",
                r.tick_index, r.machines_ticked, generated(), unmet(), wasted());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* vellicor_path = argc > 1 ? argv[1] : VELLICOR_FFI_PATH;
  vellicor_demo(vellicor_path);
  return 0;
}
