// The tick cycle and the report getters, through the built library, each
// scenario in a fresh process.
#include <algorithm>
#include <thread>
#include <vector>

#include <test_support/fresh_process.h>
#include "vellicor_ffi.h"

namespace {

using TickFn = TickCycleResult (*)();
using CountFn = uint64_t (*)();

TEST(TickCycle, FirstCycleOfAProcess) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const TickCycleResult first = lib.get<TickFn>("vellicor_execute_tick_cycle")();
    FRESH_CHECK(first.tick_index == 0);
    FRESH_CHECK(first.machines_ticked == 0);
    FRESH_CHECK(lib.get<CountFn>("vellicor_last_generated_energy")() == 0);
    FRESH_CHECK(lib.get<CountFn>("vellicor_last_unmet_demand")() == 0);
    FRESH_CHECK(lib.get<CountFn>("vellicor_last_wasted_energy")() == 0);
  });
}

TEST(TickCycle, GettersAsTheFirstCallReturnZero) {
  for (const char* getter : {"vellicor_last_generated_energy", "vellicor_last_unmet_demand",
                             "vellicor_last_wasted_energy", "vellicor_get_total_block_count"}) {
    SCOPED_TRACE(getter);
    run_in_fresh_process(VELLICOR_FFI_PATH, [getter](const FreshLibrary& lib) {
      FRESH_CHECK(lib.get<CountFn>(getter)() == 0);
    });
  }
}

TEST(TickCycle, NthCycleReturnsNMinusOne) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const auto tick = lib.get<TickFn>("vellicor_execute_tick_cycle");
    for (uint64_t n = 1; n <= 100; ++n) {
      const TickCycleResult r = tick();
      FRESH_CHECK(r.tick_index == n - 1);
      FRESH_CHECK(r.machines_ticked == 0);
    }
    // The network is empty, so every published report is all zeros.
    FRESH_CHECK(lib.get<CountFn>("vellicor_last_generated_energy")() == 0);
    FRESH_CHECK(lib.get<CountFn>("vellicor_last_wasted_energy")() == 0);
    lib.get<void (*)(char*)>("vellicor_free_string")(nullptr);
  });
}

// Ten threads making the first cycles of the process at once: the singletons
// are created once and every index 0..9 comes back exactly once.
TEST(TickCycle, TenFirstCyclesOnTenThreads) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const auto tick = lib.get<TickFn>("vellicor_execute_tick_cycle");
    std::vector<uint64_t> indices(10);
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i) threads.emplace_back([&, i] { indices[i] = tick().tick_index; });
    for (auto& t : threads) t.join();
    std::sort(indices.begin(), indices.end());
    for (uint64_t i = 0; i < 10; ++i) FRESH_CHECK(indices[i] == i);
  });
}

}  // namespace
