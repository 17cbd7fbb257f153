// A tick cycle with 1,000 and with 1,000,000 blocks in the store: the block
// count reads one entry count per shard, so the cost must not grow with the
// number of blocks.
#include <benchmark/benchmark.h>

#include <string>

#include "vellicor/tick_cycle.h"

namespace {

void BM_TickCycle(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  vellicor::BlockStorageEngine store;
  for (int i = 0; i < blocks; ++i) {
    const int x = i % 1024, y = i / 1024 % 256, z = i / (1024 * 256);
    store.put_block({"world", x, y, z}, "machine:furnace", "");
  }
  vellicor::EnergyNetGraphSolver solver;
  vellicor::TickerEngine ticker;
  vellicor::PublishedReport report;
  for (auto _ : state) {
    const auto tick = vellicor::run_tick_cycle(
        ticker, store, solver, [&]() -> auto& { return report; });
    benchmark::DoNotOptimize(tick);
  }
  state.counters["blocks"] = static_cast<double>(store.count());
}

BENCHMARK(BM_TickCycle)->Name("tick_cycle/blocks")->Arg(1000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
