// ShardedMap insert and look-up, 1 and 2 threads, beside one
// std::unordered_map behind one std::shared_mutex.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "vellicor/sharded_map.h"

namespace {

using common::hash_coords;

// Hashes a 64-bit key by passing its low and high 32-bit halves to hash_coords as two coordinates,
// with the third fixed at 0; the default seed is fixed, so both map kinds hash each key the same
// way.
struct KeyHash {
  std::uint64_t seed;
  explicit KeyHash(std::uint64_t s = 0x1234) : seed(s) {}
  std::uint64_t operator()(std::uint64_t k) const {
    return hash_coords(seed, static_cast<std::int32_t>(k), static_cast<std::int32_t>(k >> 32), 0);
  }
};

// 2^20 = 1,048,576 keys; key_at reduces every counter modulo this, so once a map holds them all,
// later inserts replace values instead of growing it.
constexpr std::uint64_t kKeySpace = 1 << 20;

// Keys spread over the key space; each thread walks its own sequence.
std::uint64_t key_at(std::uint64_t i) { return (i * 0x9E3779B97F4A7C15ULL) % kKeySpace; }

// Adapter over ShardedMap: lookup copies the value through the guard that find returns and reports
// a missing key as false.
struct Sharded {
  vellicor::ShardedMap<std::uint64_t, std::uint64_t, KeyHash> map;
  void insert(std::uint64_t k, std::uint64_t v) { map.insert_or_replace(k, v); }
  bool lookup(std::uint64_t k, std::uint64_t& out) const {
    auto guard = map.find(k);
    if (!guard) return false;
    out = *guard;
    return true;
  }
};

// Baseline: inserts take the mutex exclusively and lookups take it shared, so two reading threads
// can overlap while writers serialise.
struct Locked {
  mutable std::shared_mutex mutex;
  std::unordered_map<std::uint64_t, std::uint64_t, KeyHash> map;
  void insert(std::uint64_t k, std::uint64_t v) {
    std::unique_lock lock(mutex);
    map.insert_or_assign(k, v);
  }
  bool lookup(std::uint64_t k, std::uint64_t& out) const {
    std::shared_lock lock(mutex);
    auto it = map.find(k);
    if (it == map.end()) return false;
    out = it->second;
    return true;
  }
};

// One map per adapter type, used by every thread of a run; Setup deletes the previous one and
// builds a new one before the threads start.
template <class Map>
Map* shared_map = nullptr;

template <class Map>
void fresh_map(const benchmark::State&) {
  delete shared_map<Map>;
  shared_map<Map> = new Map();
}

template <class Map>
void filled_map(const benchmark::State& state) {
  fresh_map<Map>(state);
  // Inserting every key 0..kKeySpace-1 means every key_at value in BM_Lookup finds an entry.
  for (std::uint64_t k = 0; k < kKeySpace; ++k) shared_map<Map>->insert(k, k);
}

template <class Map>
void BM_Insert(benchmark::State& state) {
  Map& map = *shared_map<Map>;
  // The counter is also the stored value; the thread index sits in its upper 32 bits, so thread 1
  // starts at 2^32.
  std::uint64_t i = static_cast<std::uint64_t>(state.thread_index()) << 32;
  for (auto _ : state) {
    map.insert(key_at(i), i);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

template <class Map>
void BM_Lookup(benchmark::State& state) {
  const Map& map = *shared_map<Map>;
  // Thread 1 starts 7919 steps into the key sequence; with one thread, i starts at 0.
  std::uint64_t i = static_cast<std::uint64_t>(state.thread_index()) * 7919;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    std::uint64_t v = 0;
    // A missed key leaves v at 0; sum goes through DoNotOptimize so the lookups cannot be dropped.
    map.lookup(key_at(i++), v);
    sum += v;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

// Setup runs before each thread count, so both the 1- and 2-thread runs start from an empty map;
// real time counts wall clock time across threads.
BENCHMARK(BM_Insert<Sharded>)
    ->Name("insert/sharded_map")
    ->Setup(fresh_map<Sharded>)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();
BENCHMARK(BM_Insert<Locked>)
    ->Name("insert/unordered_map+shared_mutex")
    ->Setup(fresh_map<Locked>)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();
BENCHMARK(BM_Lookup<Sharded>)
    ->Name("lookup/sharded_map")
    ->Setup(filled_map<Sharded>)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();
BENCHMARK(BM_Lookup<Locked>)
    ->Name("lookup/unordered_map+shared_mutex")
    ->Setup(filled_map<Locked>)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
