// The energy network exports and the solve behind them, end to end through
// the built library: nodes set through the exports, a tick cycle, then the
// published report and the capacitor levels. Each scenario in a fresh
// process, so that every one starts from an empty network.
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "energy_exports.h"

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

struct Node {
  int32_t x;
  uint32_t kind;  // 0 generator, 1 capacitor, 2 consumer
  uint64_t amount, stored;
};

void set(const EnergyExports& e, const Node& n) {
  switch (n.kind) {
    case 0: FRESH_CHECK(e.set_generator(n.x, 64, -n.x, n.amount) == 0); break;
    case 1: FRESH_CHECK(e.set_capacitor(n.x, 64, -n.x, n.amount, n.stored) == 0); break;
    default: FRESH_CHECK(e.set_consumer(n.x, 64, -n.x, n.amount) == 0); break;
  }
}

Node generator(int32_t x, uint64_t output) { return {x, 0, output, 0}; }
Node capacitor(int32_t x, uint64_t capacity, uint64_t stored) { return {x, 1, capacity, stored}; }
Node consumer(int32_t x, uint64_t demand) { return {x, 2, demand, 0}; }

struct SolveCase {
  const char* name;
  std::vector<Node> nodes;
  VellicorEnergyReport expected;
  std::vector<std::pair<int32_t, uint64_t>> levels_after;  // capacitor x -> stored
};

// One tick over each network; the cases whose outcome does not depend on
// the network's internal order.
TEST(EnergyNetwork, OneTickOverEachNetwork) {
  const std::vector<SolveCase> cases = {
      {"empty network", {}, {0, 0, 0, 0, 0, 0, 0}, {}},
      {"generators only", {generator(1, 5), generator(2, 7)}, {12, 0, 0, 0, 0, 12, 0}, {}},
      {"surplus charges a capacitor to full, the rest is wasted",
       {generator(1, 10), consumer(2, 4), capacitor(3, 5, 3)},
       {10, 4, 4, 2, 0, 4, 0},
       {{3, 5}}},
      {"deficit without storage is unmet", {consumer(1, 10)}, {0, 10, 0, 0, 0, 0, 10}, {}},
      {"deficit drains capacitors, then stays unmet",
       {generator(1, 1), consumer(2, 10), capacitor(3, 9, 4), capacitor(4, 9, 2)},
       {1, 10, 7, 0, 6, 0, 3},
       {{3, 0}, {4, 0}}},
      {"generation saturates",
       {generator(1, kMax), generator(2, 5)},
       {kMax, 0, 0, 0, 0, kMax, 0},
       {}},
      {"demand and delivery saturate",
       {consumer(1, kMax), consumer(2, kMax), generator(3, kMax - 1), capacitor(4, 10, 10)},
       {kMax - 1, kMax, kMax, 0, 1, 0, 0},
       {{4, 9}}},
      {"a level set above capacity takes no charge and is not lowered by a surplus",
       {generator(1, 10), capacitor(2, 5, 9)},
       {10, 0, 0, 0, 0, 10, 0},
       {{2, 9}}},
      {"a level set above capacity gives what a deficit asks, below its capacity",
       {generator(1, 1), consumer(2, 8), capacitor(3, 5, 9)},
       {1, 8, 8, 0, 7, 0, 0},
       {{3, 2}}},
      {"a level set above capacity gives all it holds, and no more",
       {consumer(1, 12), capacitor(2, 5, 9)},
       {0, 12, 9, 0, 9, 0, 3},
       {{2, 0}}},
      {"supply equal to demand changes no capacitor",
       {generator(1, 7), consumer(2, 7), capacitor(3, 10, 2)},
       {7, 7, 7, 0, 0, 0, 0},
       {{3, 2}}},
  };
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    run_in_fresh_process(VELLICOR_FFI_PATH, [&c](const FreshLibrary& lib) {
      const EnergyExports e(lib);
      for (const Node& n : c.nodes) set(e, n);
      FRESH_CHECK(e.count() == c.nodes.size());
      check_published(e, {0, 0, 0, 0, 0, 0, 0});  // nothing published before the cycle
      e.tick();
      check_published(e, c.expected);
      for (const auto& [x, stored] : c.levels_after) FRESH_CHECK(e.level(x, 64, -x) == stored);
    });
  }
}

// A generator of 2, a consumer of 10 and capacitors holding 3 and 20: the
// deficit of 8 is drained greedily in the network's internal order, so one
// of two outcomes, and nothing in between.
TEST(EnergyNetwork, DeficitDrainsWholeCapacitorsFirst) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const EnergyExports e(lib);
    for (const Node& n :
         {generator(1, 2), consumer(2, 10), capacitor(3, 100, 3), capacitor(4, 100, 20)}) {
      set(e, n);
    }
    e.tick();
    check_published(e, {2, 10, 10, 0, 8, 0, 0});
    const uint64_t small = e.level(3, 64, -3), large = e.level(4, 64, -4);
    FRESH_CHECK((small == 0 && large == 15) || (small == 3 && large == 12));
  });
}

// Levels carry over from tick to tick; supply and demand do not. Nodes
// replaced and removed between ticks take effect at the next one.
TEST(EnergyNetwork, LevelsCarryOverAndChangesApplyAtTheNextTick) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const EnergyExports e(lib);
    FRESH_CHECK(e.set_generator(0, 0, 0, 3) == 0);
    FRESH_CHECK(e.set_capacitor(1, 0, 0, 10, 0) == 0);
    for (int i = 0; i < 3; ++i) {
      e.tick();
      check_published(e, {3, 0, 0, 3, 0, 0, 0});
    }
    FRESH_CHECK(e.level(1, 0, 0) == 9);
    e.tick();
    check_published(e, {3, 0, 0, 1, 0, 2, 0});
    FRESH_CHECK(e.level(1, 0, 0) == 10);

    // The generator becomes a consumer: the capacitor covers the demand.
    FRESH_CHECK(e.set_consumer(0, 0, 0, 4) == 1);
    FRESH_CHECK(e.count() == 2);
    e.tick();
    check_published(e, {0, 4, 4, 0, 4, 0, 0});
    FRESH_CHECK(e.level(1, 0, 0) == 6);

    // A capacitor replaced by another starts from the new level.
    FRESH_CHECK(e.set_capacitor(1, 0, 0, 20, 1) == 1);
    e.tick();
    check_published(e, {0, 4, 1, 0, 1, 0, 3});
    FRESH_CHECK(e.level(1, 0, 0) == 0);

    // Removed, the capacitor no longer serves.
    FRESH_CHECK(e.set_capacitor(1, 0, 0, 20, 20) == 1);
    FRESH_CHECK(e.remove(1, 0, 0) == 1);
    FRESH_CHECK(e.remove(1, 0, 0) == 0);
    FRESH_CHECK(e.count() == 1);
    e.tick();
    check_published(e, {0, 4, 0, 0, 0, 0, 4});
  });
}

TEST(EnergyNetwork, ReadingNodes) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const EnergyExports e(lib);
    FRESH_CHECK(e.count() == 0);
    // Absent: 0, outputs untouched.
    uint32_t kind = 77;
    uint64_t amount = 88, stored = 99;
    FRESH_CHECK(e.get(5, 6, 7, &kind, &amount, &stored) == 0);
    FRESH_CHECK(kind == 77 && amount == 88 && stored == 99);

    // Coordinates are a triple: neighbours and sign changes are other nodes.
    FRESH_CHECK(e.set_generator(5, 6, 7, 11) == 0);
    FRESH_CHECK(e.set_capacitor(-5, 6, 7, 12, 4) == 0);
    FRESH_CHECK(e.set_consumer(INT32_MIN, INT32_MAX, 0, 13) == 0);
    // A level above the capacity reads back as set.
    FRESH_CHECK(e.set_capacitor(0, 0, -1, 5, 8) == 0);
    FRESH_CHECK(e.count() == 4);
    struct Expected {
      int32_t x, y, z;
      uint32_t kind;
      uint64_t amount, stored;
    };
    for (const Expected& n :
         {Expected{5, 6, 7, 0, 11, 0}, Expected{-5, 6, 7, 1, 12, 4},
          Expected{INT32_MIN, INT32_MAX, 0, 2, 13, 0}, Expected{0, 0, -1, 1, 5, 8}}) {
      kind = 77, amount = 88, stored = 99;
      FRESH_CHECK(e.get(n.x, n.y, n.z, &kind, &amount, &stored) == 1);
      FRESH_CHECK(kind == n.kind && amount == n.amount && stored == n.stored);
    }
    FRESH_CHECK(e.get(5, 7, 6, &kind, &amount, &stored) == 0);

    // NULL out-pointers are skipped; the others are still written.
    FRESH_CHECK(e.get(-5, 6, 7, nullptr, nullptr, nullptr) == 1);
    amount = 0;
    FRESH_CHECK(e.get(-5, 6, 7, nullptr, &amount, nullptr) == 1);
    FRESH_CHECK(amount == 12);
    e.report(nullptr);

    // A generator replacing a capacitor reads 0 stored.
    FRESH_CHECK(e.set_generator(-5, 6, 7, 1) == 1);
    stored = 99;
    FRESH_CHECK(e.get(-5, 6, 7, &kind, nullptr, &stored) == 1);
    FRESH_CHECK(kind == 0 && stored == 0);
  });
}

// Tick cycles on two threads while two others set, replace and remove
// nodes, each at positions of its own, and a fifth reads reports and nodes.
// Every report read whole is one solve's (its totals agree), no capacitor set
// within [0, capacity] ever leaves it, and in the end the network holds exactly what
// the updaters left.
TEST(EnergyNetwork, TicksRacingNodeUpdates) {
  run_in_fresh_process(VELLICOR_FFI_PATH, [](const FreshLibrary& lib) {
    const EnergyExports e(lib);
    constexpr int kTicks = 1000, kUpdates = 20000, kPositions = 16;
    std::atomic<bool> stop{false};
    std::atomic<int> bad_reports{0}, bad_levels{0};
    std::vector<uint64_t> indices[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kTicks; ++i) indices[t].push_back(e.tick().tick_index);
      });
    }
    std::vector<int> last_kind[2];  // per updater and position: -1 removed, else kind
    for (int u = 0; u < 2; ++u) {
      last_kind[u].assign(kPositions, -1);
      threads.emplace_back([&, u] {
        for (int i = 0; i < kUpdates; ++i) {
          const int p = (i * 7) % kPositions;
          const int32_t x = p, y = u;
          switch ((i / kPositions + p) % 4) {
            case 0:
              e.set_generator(x, y, 0, 5 + i % 13);
              last_kind[u][p] = 0;
              break;
            case 1:
              e.set_capacitor(x, y, 0, 40, i % 41);
              last_kind[u][p] = 1;
              break;
            case 2:
              e.set_consumer(x, y, 0, 7 + i % 11);
              last_kind[u][p] = 2;
              break;
            default:
              e.remove(x, y, 0);
              last_kind[u][p] = -1;
              break;
          }
        }
      });
    }
    std::thread reader([&] {
      while (!stop) {
        const VellicorEnergyReport r = e.last_report();
        const bool surplus = r.generated_energy >= r.total_demand;
        const bool consistent =
            r.delivered_energy + r.unmet_demand == r.total_demand &&
            (surplus ? r.charged_energy + r.wasted_energy == r.generated_energy - r.total_demand &&
                           r.discharged_energy == 0 && r.unmet_demand == 0
                     : r.charged_energy == 0 && r.wasted_energy == 0);
        if (!consistent) ++bad_reports;
        for (int p = 0; p < kPositions; ++p) {
          uint32_t kind = 0;
          uint64_t amount = 0, stored = 0;
          if (e.get(p, 0, 0, &kind, &amount, &stored) == 1 && stored > amount) ++bad_levels;
        }
      }
    });
    for (auto& t : threads) t.join();
    stop = true;
    reader.join();
    FRESH_CHECK(bad_reports == 0);
    FRESH_CHECK(bad_levels == 0);

    std::vector<bool> seen(2 * kTicks, false);
    for (const auto& list : indices) {
      for (uint64_t index : list) {
        FRESH_CHECK(index < seen.size() && !seen[index]);
        seen[index] = true;
      }
    }
    uint64_t expected_count = 0;
    for (int u = 0; u < 2; ++u) {
      for (int p = 0; p < kPositions; ++p) {
        uint32_t kind = 99;
        uint64_t amount = 0, stored = 0;
        const int32_t found = e.get(p, u, 0, &kind, &amount, &stored);
        FRESH_CHECK(found == (last_kind[u][p] >= 0 ? 1 : 0));
        if (found == 1) {
          ++expected_count;
          FRESH_CHECK(static_cast<int>(kind) == last_kind[u][p]);
          FRESH_CHECK(stored <= amount);
        }
      }
    }
    FRESH_CHECK(e.count() == expected_count);
  });
}

}  // namespace
