// The redstone clock guard per counted event, beside the same hash table
// without any lock, and the lock alone beside the alternatives.
//
//   BM_bare_find_or_insert      one look-up-or-insert, no lock (the baseline)
//   BM_bare_find_or_insert_serial  the same, each look-up waiting for the last
//   BM_guard_allow              evaluate_clock while every position is below
//                               its threshold: one lock, one look-up
//   BM_bare_two_maps            two look-ups-or-inserts, no lock (the baseline
//                               for a halted position)
//   BM_guard_halt               evaluate_clock at halted positions: two locks,
//                               two look-ups (the most a call ever does)
//   BM_export_evaluate_clock    quorvane_evaluate_clock through the library, on
//                               halted positions
//   BM_lock_pair<...>           one uncontended lock + unlock
//
// Args: distinct positions (1,000 or 1,000,000); threads 1 and 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <vector>

#include "common/block_pos.h"
#include "common/flat_table.h"
#include "common/hashing.h"
#include "common/mutex.h"
#include "quorvane/clock_guard.h"
#include "quorvane_ffi.h"

namespace {

using common::BlockPos;

// The table the guard keeps its counts in, used bare.
class BareCounts {
 public:
  std::uint32_t& find_or_insert(BlockPos p) {
    return table_.find_or_insert(p, hasher_(p), [&] { return Table::Entry{p, 0}; }).first->value;
  }

 private:
  using Table = common::FlatTable<BlockPos, std::uint32_t, common::BlockPosHash>;
  common::BlockPosHash hasher_{common::random_hash_seed()};
  Table table_{hasher_};
};

// `count` distinct positions on a grid (1,000 wide), visited in a shuffled
// order.
const std::vector<BlockPos>& positions(std::size_t count) {
  static auto* cache = new std::map<std::size_t, std::vector<BlockPos>>();
  auto& list = (*cache)[count];
  if (list.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto k = static_cast<std::int32_t>(i);
      list.push_back({(k % 1000) * 3 - 1500, 40 + k % 7, (k / 1000) * 2 - 1000});
    }
    std::shuffle(list.begin(), list.end(), std::mt19937(42));
  }
  return list;
}

void BM_bare_find_or_insert(benchmark::State& state) {
  const auto& list = positions(static_cast<std::size_t>(state.range(0)));
  BareCounts map;
  for (const BlockPos& p : list) ++map.find_or_insert(p);
  std::size_t i = 0;
  for (auto _ : state) {
    std::uint32_t& count = map.find_or_insert(list[i]);
    quorvane::saturating_increment(count);
    benchmark::DoNotOptimize(count);
    if (++i == list.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The same look-up, each one waiting for the one before (the next position
// depends on the count just read). A lock's atomic instructions are full
// barriers, so a locked look-up cannot overlap the next call's the way the
// plain loop above does; on a table much larger than the caches this is the
// like-for-like baseline.
void BM_bare_find_or_insert_serial(benchmark::State& state) {
  const auto& list = positions(static_cast<std::size_t>(state.range(0)));
  BareCounts map;
  for (const BlockPos& p : list) ++map.find_or_insert(p);
  std::size_t i = 0;
  for (auto _ : state) {
    std::uint32_t& count = map.find_or_insert(list[i]);
    quorvane::saturating_increment(count);
    // Counts stay far below 2^31, so this adds 0, but only once count is known.
    i += 1 + (count >> 31);
    if (i >= list.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_bare_two_maps(benchmark::State& state) {
  const auto& list = positions(static_cast<std::size_t>(state.range(0)));
  BareCounts counts, strikes;
  for (const BlockPos& p : list) {
    counts.find_or_insert(p) = 50;
    strikes.find_or_insert(p) = 2;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    std::uint32_t& count = counts.find_or_insert(list[i]);
    quorvane::saturating_increment(count);
    std::uint32_t& strike = strikes.find_or_insert(list[i]);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(strike);
    if (++i == list.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// One guard per (kind, size), built and filled once by the first thread of
// the first run, then reused (and left allocated) by later runs.
quorvane::RedstoneClockGuard& shared_guard(bool halted, std::size_t count) {
  static auto* guards =
      new std::map<std::pair<bool, std::size_t>, std::unique_ptr<quorvane::RedstoneClockGuard>>();
  auto& slot = (*guards)[{halted, count}];
  if (!slot) {
    const quorvane::ClockGuardConfig config =
        halted ? quorvane::ClockGuardConfig{40, 180, 2}
               : quorvane::ClockGuardConfig{UINT32_MAX, UINT32_MAX, 2};
    slot = std::make_unique<quorvane::RedstoneClockGuard>(config);
    const int sweeps = halted ? 42 : 1;
    for (int s = 0; s < sweeps; ++s)
      for (const BlockPos& p : positions(count)) slot->evaluate_clock(p.x, p.y, p.z, true, false);
  }
  return *slot;
}

void run_guard(benchmark::State& state, bool halted) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto& list = positions(count);
  // Only thread 0 builds; the others wait at the start of the timed loop.
  static quorvane::RedstoneClockGuard* guard = nullptr;
  if (state.thread_index() == 0) guard = &shared_guard(halted, count);
  std::size_t i = list.size() / static_cast<std::size_t>(state.threads()) *
                  static_cast<std::size_t>(state.thread_index());
  for (auto _ : state) {
    const BlockPos& p = list[i];
    benchmark::DoNotOptimize(guard->evaluate_clock(p.x, p.y, p.z, true, false));
    if (++i == list.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_guard_allow(benchmark::State& state) { run_guard(state, false); }
void BM_guard_halt(benchmark::State& state) { run_guard(state, true); }

void BM_export_evaluate_clock(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto& list = positions(count);
  // The library has one guard: offset the positions per size so the two sizes
  // do not overlap, and bring them all to Halt once.
  const std::int32_t offset = count == 1000 ? 1 << 20 : 0;
  static auto* filled = new std::map<std::size_t, bool>();
  if (state.thread_index() == 0 && !(*filled)[count]) {
    for (int s = 0; s < 42; ++s)
      for (const BlockPos& p : list) quorvane_evaluate_clock(p.x + offset, p.y, p.z, 1, 0);
    (*filled)[count] = true;
  }
  std::size_t i = list.size() / static_cast<std::size_t>(state.threads()) *
                  static_cast<std::size_t>(state.thread_index());
  for (auto _ : state) {
    const BlockPos& p = list[i];
    benchmark::DoNotOptimize(quorvane_evaluate_clock(p.x + offset, p.y, p.z, 1, 0));
    if (++i == list.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

template <class Lock>
void BM_lock_pair(benchmark::State& state) {
  static Lock lock;
  for (auto _ : state) {
    lock.lock();
    benchmark::ClobberMemory();
    lock.unlock();
  }
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(1000000); }

}  // namespace

BENCHMARK(BM_bare_find_or_insert)->Apply(sizes);
BENCHMARK(BM_bare_find_or_insert_serial)->Apply(sizes);
BENCHMARK(BM_guard_allow)->Apply(sizes)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BM_bare_two_maps)->Apply(sizes);
BENCHMARK(BM_guard_halt)->Apply(sizes)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BM_export_evaluate_clock)->Apply(sizes)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BM_lock_pair<common::Mutex>);
BENCHMARK(BM_lock_pair<std::mutex>);
BENCHMARK(BM_lock_pair<std::shared_mutex>);

BENCHMARK_MAIN();
