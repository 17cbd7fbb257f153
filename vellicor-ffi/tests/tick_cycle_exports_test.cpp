// The tick cycle and the report getters, through the built library, each
// scenario in a fresh process.
#include <algorithm>
#include <thread>
#include <vector>

#include <string>

#include "energy_exports.h"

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

// Blocks put through the store exports are the machines a cycle counts.
TEST(TickCycle, CountsTheBlocksPut) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const auto tick = lib.get<TickFn>("vellicor_execute_tick_cycle");
    const auto count = lib.get<CountFn>("vellicor_get_total_block_count");
    const auto put = lib.get<decltype(&vellicor_put_block)>("vellicor_put_block");
    const auto remove = lib.get<decltype(&vellicor_remove_block)>("vellicor_remove_block");
    for (int i = 0; i < 300; ++i) {
      const std::string world = i % 3 == 0 ? "world" : i % 3 == 1 ? "World" : "world_nether";
      FRESH_CHECK(put(world.c_str(), i, 64, -i, "machine:furnace", nullptr) == 1);
    }
    TickCycleResult r = tick();
    FRESH_CHECK(r.tick_index == 0);
    FRESH_CHECK(r.machines_ticked == 300);
    FRESH_CHECK(count() == 300);

    FRESH_CHECK(put("world", 0, 64, 0, "machine:press", "{}") == 1);  // replaced: still 300
    for (int i = 1; i <= 10; ++i) FRESH_CHECK(remove("World", 3 * i + 1, 64, -(3 * i + 1)) == 1);
    r = tick();
    FRESH_CHECK(r.tick_index == 1);
    FRESH_CHECK(r.machines_ticked == 290);
    FRESH_CHECK(count() == 290);
  });
}

// Every getter and the whole-report copy read their own field. A surplus
// tick and a deficit tick, between them, give every field a value that no
// other field has in the same report (a surplus delivers exactly its demand,
// so the deficit tells those two apart).
TEST(TickCycle, EveryReportFieldReadsItsOwnValue) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const EnergyExports e(lib);
    FRESH_CHECK(e.set_generator(0, 0, 0, 20) == 0);
    FRESH_CHECK(e.set_consumer(1, 0, 0, 3) == 0);
    FRESH_CHECK(e.set_capacitor(2, 0, 0, 9, 4) == 0);
    e.tick();
    check_published(e, {20, 3, 3, 5, 0, 12, 0});

    FRESH_CHECK(e.set_generator(0, 0, 0, 1) == 1);
    FRESH_CHECK(e.set_consumer(1, 0, 0, 16) == 1);  // deficit 15: 9 drained, 6 unmet
    e.tick();
    check_published(e, {1, 16, 10, 0, 9, 0, 6});
  });
}

}  // namespace
