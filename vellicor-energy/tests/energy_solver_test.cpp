/*
 * Tests the energy solver in five ways. A table of networks is checked against the expected report
 * and capacitor levels at both 1 and 16 shards. Other tests check that the greedy drain follows
 * the map's iteration order, that levels carry over between ticks, that a solve with nothing to
 * move never waits on a read-locked shard, and that concurrent solves keep every capacitor within
 * capacity. Each test builds a solver from a shard count and a seed, puts nodes, calls solve_tick,
 * then reads nodes back through find_node or for_each_node.
 */
#include "vellicor/energy_solver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace vellicor {
namespace {

// Largest 64-bit amount; the saturation rows add two such values, which only saturating addition
// keeps from wrapping.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// One table row: the nodes are put in the listed order, one solve_tick must return the whole
// expected report, and the listed levels are checked afterwards.
struct SolveCase {
  const char* name;
  std::vector<std::pair<BlockPos, EnergyNode>> nodes;
  EnergyTickReport expected;
  // Capacitor (or other node) levels after the solve, where they are fixed
  // whatever the iteration order.
  std::vector<std::pair<BlockPos, std::uint64_t>> stored_after;
};

// Takes the seven fields in the struct's declaration order: generated, demand, delivered, charged,
// discharged, wasted, unmet.
EnergyTickReport report(std::uint64_t generated, std::uint64_t demand, std::uint64_t delivered,
                        std::uint64_t charged, std::uint64_t discharged, std::uint64_t wasted,
                        std::uint64_t unmet) {
  return {generated, demand, delivered, charged, discharged, wasted, unmet};
}

TEST(EnergySolver, Cases) {
  // Worked rows: supply 10 against demand 4 leaves 6, and the capacitor (capacity 5, stored 3)
  // takes 2, so 4 is wasted. Demand 10 against supply 1 leaves 9; draining 4 and 2 gives 6, so
  // delivered is 1+6=7 and unmet is 3. In the saturation row, demand kMax+kMax clamps to kMax, the
  // deficit of 1 drains the capacitor to 9, and delivery saturates at kMax.
  const std::vector<SolveCase> cases = {
      {"empty network", {}, report(0, 0, 0, 0, 0, 0, 0), {}},
      {"generators only",
       {{{0, 0, 0}, EnergyNode::generator(5)}, {{1, 0, 0}, EnergyNode::generator(7)}},
       report(12, 0, 0, 0, 0, 12, 0),
       {}},
      {"surplus charges partly, the rest is wasted",
       {{{0, 0, 0}, EnergyNode::generator(10)},
        {{1, 0, 0}, EnergyNode::consumer(4)},
        {{2, 0, 0}, EnergyNode::capacitor(5, 3)}},
       report(10, 4, 4, 2, 0, 4, 0),
       {{{2, 0, 0}, 5}}},
      {"deficit without storage is unmet",
       {{{0, 0, 0}, EnergyNode::consumer(10)}},
       report(0, 10, 0, 0, 0, 0, 10),
       {}},
      {"deficit drains more than one capacitor, then stays unmet",
       {{{0, 0, 0}, EnergyNode::generator(1)},
        {{1, 0, 0}, EnergyNode::consumer(10)},
        {{2, 0, 0}, EnergyNode::capacitor(9, 4)},
        {{3, 0, 0}, EnergyNode::capacitor(9, 2)}},
       report(1, 10, 7, 0, 6, 0, 3),
       {{{2, 0, 0}, 0}, {{3, 0, 0}, 0}}},
      {"generation saturates instead of wrapping",
       {{{0, 0, 0}, EnergyNode::generator(kMax)}, {{1, 0, 0}, EnergyNode::generator(5)}},
       report(kMax, 0, 0, 0, 0, kMax, 0),
       {}},
      {"demand saturates and delivery saturates",
       {{{0, 0, 0}, EnergyNode::consumer(kMax)},
        {{1, 0, 0}, EnergyNode::consumer(kMax)},
        {{2, 0, 0}, EnergyNode::generator(kMax - 1)},
        {{3, 0, 0}, EnergyNode::capacitor(10, 10)}},
       report(kMax - 1, kMax, kMax, 0, 1, 0, 0),
       {{{3, 0, 0}, 9}}},
      {"stored above capacity takes no charge and is not lowered",
       {{{0, 0, 0}, EnergyNode::generator(10)}, {{1, 0, 0}, EnergyNode::capacitor(5, 9)}},
       report(10, 0, 0, 0, 0, 10, 0),
       {{{1, 0, 0}, 9}}},
      {"stored above capacity can still be drained",
       {{{0, 0, 0}, EnergyNode::consumer(4)}, {{1, 0, 0}, EnergyNode::capacitor(5, 9)}},
       report(0, 4, 4, 0, 4, 0, 0),
       {{{1, 0, 0}, 5}}},
      {"exact balance changes no capacitor",
       {{{0, 0, 0}, EnergyNode::generator(7)},
        {{1, 0, 0}, EnergyNode::consumer(7)},
        {{2, 0, 0}, EnergyNode::capacitor(10, 2)}},
       report(7, 7, 7, 0, 0, 0, 0),
       {{{2, 0, 0}, 2}}},
      {"unknown tags are ignored and left alone",
       {{{0, 0, 0}, EnergyNode{9, 100, 50}}, {{1, 0, 0}, EnergyNode::consumer(3)}},
       report(0, 3, 0, 0, 0, 0, 3),
       {{{0, 0, 0}, 50}}},
  };
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row's expectations hold whatever the iteration order, so they must pass both with one
    // shard and with sixteen.
    for (std::size_t shards : {1u, 16u}) {
      EnergyNetGraphSolver solver(shards, 0x5eed);
      for (const auto& [pos, node] : c.nodes) solver.put_node(pos, node);
      EXPECT_EQ(solver.solve_tick(), c.expected);
      for (const auto& [pos, stored] : c.stored_after) {
        // ASSERT_TRUE ends the whole test, not just this row, before an absent node could be
        // dereferenced.
        auto node = solver.find_node(pos);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->stored, stored);
      }
    }
  }
}

// Which capacitor gives first depends on the map's iteration order; the
// drain must follow that order greedily. Seeds are tried until both orders
// have been seen.
TEST(EnergySolver, DeficitDrainsCapacitorsInIterationOrder) {
  const BlockPos small{10, 64, 10}, large{-3, 70, 8};
  bool saw_small_first = false, saw_large_first = false;
  // The loop ends as soon as both orders have been seen. At most 499 seeds are tried, and the two
  // final EXPECTs fail if either order never appeared.
  for (std::uint64_t seed = 1; seed < 500 && !(saw_small_first && saw_large_first); ++seed) {
    EnergyNetGraphSolver solver(1, seed);
    solver.put_node({0, 0, 0}, EnergyNode::generator(2));
    solver.put_node({1, 0, 0}, EnergyNode::consumer(10));
    solver.put_node(small, EnergyNode::capacitor(100, 3));
    solver.put_node(large, EnergyNode::capacitor(100, 20));
    std::vector<BlockPos> order;
    // Records the capacitors' order before the solve; the drain pass visits them in this same
    // order.
    solver.for_each_node([&](const BlockPos& p, const EnergyNode& n) {
      if (n.tag == EnergyNode::kCapacitor) order.push_back(p);
    });
    ASSERT_EQ(order.size(), 2u);

    // Supply 2 against demand 10 leaves a deficit of 8. The 23 stored can cover all of it, so
    // delivered is 10 and unmet is 0 in either order.
    EXPECT_EQ(solver.solve_tick(), report(2, 10, 10, 0, 8, 0, 0));
    const std::uint64_t small_after = solver.find_node(small)->stored;
    const std::uint64_t large_after = solver.find_node(large)->stored;
    // Small first: 3 drains to 0, and the remaining 5 comes from 20, leaving 15. Large first: all
    // 8 comes from 20, leaving 12, and small keeps 3.
    if (order.front() == small) {
      saw_small_first = true;
      EXPECT_EQ(small_after, 0u);
      EXPECT_EQ(large_after, 15u);
    } else {
      saw_large_first = true;
      EXPECT_EQ(large_after, 12u);
      EXPECT_EQ(small_after, 3u);
    }
  }
  EXPECT_TRUE(saw_small_first);
  EXPECT_TRUE(saw_large_first);
}

TEST(EnergySolver, CapacitorLevelsCarryOverBetweenTicks) {
  EnergyNetGraphSolver solver(4, 77);
  solver.put_node({0, 0, 0}, EnergyNode::generator(3));
  solver.put_node({1, 0, 0}, EnergyNode::capacitor(10, 0));
  // Each tick adds 3, giving levels of 3, 6 and 9; the fourth tick fits only 1 more under capacity
  // 10, so 2 is wasted.
  EXPECT_EQ(solver.solve_tick(), report(3, 0, 0, 3, 0, 0, 0));
  EXPECT_EQ(solver.solve_tick(), report(3, 0, 0, 3, 0, 0, 0));
  EXPECT_EQ(solver.solve_tick(), report(3, 0, 0, 3, 0, 0, 0));
  EXPECT_EQ(solver.solve_tick(), report(3, 0, 0, 1, 0, 2, 0));
  // Replacing the generator with a consumer of 4 creates a deficit of 4, drained from the full
  // capacitor, which leaves 6.
  solver.put_node({0, 0, 0}, EnergyNode::consumer(4));
  EXPECT_EQ(solver.solve_tick(), report(0, 4, 4, 0, 4, 0, 0));
  EXPECT_EQ(solver.find_node(BlockPos{1, 0, 0})->stored, 6u);
}

// A solve with nothing to charge or drain must not lock any shard
// exclusively. Each case holds one node's shard read-locked (one shard, so
// it is the shard every pass starts with) while another thread solves: a
// solve that wanted the shard exclusively would wait for the guard and never
// finish within the generous bound.
TEST(EnergySolver, NothingToMoveTakesNoExclusiveLock) {
  struct Case {
    const char* name;
    std::vector<std::pair<BlockPos, EnergyNode>> nodes;
    BlockPos held;
    EnergyTickReport expected;
  };
  const std::vector<Case> cases = {
      {"supply equals demand",
       {{{0, 0, 0}, EnergyNode::generator(7)},
        {{1, 0, 0}, EnergyNode::consumer(7)},
        {{2, 0, 0}, EnergyNode::capacitor(10, 2)}},
       {2, 0, 0},
       report(7, 7, 7, 0, 0, 0, 0)},
      {"capacitors only",
       {{{0, 0, 0}, EnergyNode::capacitor(10, 2)}, {{1, 0, 0}, EnergyNode::capacitor(3, 0)}},
       {0, 0, 0},
       report(0, 0, 0, 0, 0, 0, 0)},
      {"only nodes the solve ignores",
       {{{5, 5, 5}, EnergyNode{9, 100, 50}}},
       {5, 5, 5},
       report(0, 0, 0, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnergyNetGraphSolver solver(1, 99);
    for (const auto& [pos, node] : c.nodes) solver.put_node(pos, node);
    std::future<EnergyTickReport> solved;
    {
      // The guard keeps this node's only shard read-locked until the block ends, while the solve
      // runs on another thread.
      const auto guard = solver.find_node(c.held);
      ASSERT_TRUE(guard);
      solved = std::async(std::launch::async, [&] { return solver.solve_tick(); });
      EXPECT_EQ(solved.wait_for(std::chrono::seconds(20)), std::future_status::ready)
          << "the solve waited for a shard that a reader holds";
    }
    // get() runs after the guard is released, so a solve that did block still finishes and the
    // test fails instead of hanging.
    EXPECT_EQ(solved.get(), c.expected);
    // Nothing moved, so every node, including capacitor levels, must still equal what was put.
    for (const auto& [pos, node] : c.nodes) EXPECT_EQ(*solver.find_node(pos), node);
  }
}

// Concurrent solves may double-count supply, but every capacitor update is
// made under its shard's exclusive lock, so levels stay within [0, capacity].
TEST(EnergySolver, ConcurrentSolvesKeepCapacitorsInRange) {
  // 64 generators of 37 supply 2368 per solve. The consumer alternates between 1 and 10000, so
  // solves switch between charge passes and drain passes.
  EnergyNetGraphSolver solver(8, 2024);
  for (int i = 0; i < 64; ++i) {
    solver.put_node({i, 0, 0}, EnergyNode::capacitor(100 + i, static_cast<std::uint64_t>(i)));
    solver.put_node({i, 1, 0}, EnergyNode::generator(37));
  }
  solver.put_node({0, 2, 0}, EnergyNode::consumer(1000));
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    // Alternates the network between surplus and deficit.
    for (int i = 0; !stop; ++i) solver.put_node({0, 2, 0}, EnergyNode::consumer(i % 2 ? 10000 : 1));
  });
  std::vector<std::thread> solvers;
  for (int t = 0; t < 3; ++t) {
    solvers.emplace_back([&] {
      for (int round = 0; round < 300; ++round) solver.solve_tick();
    });
  }
  for (auto& th : solvers) th.join();
  // stop is set only after every solver thread has joined, so the consumer keeps changing during
  // all the solves.
  stop = true;
  flipper.join();
  solver.for_each_node([](const BlockPos&, const EnergyNode& n) {
    if (n.tag == EnergyNode::kCapacitor) {
      // For a capacitor, amount is its capacity. stored is unsigned, so no lower-bound check is
      // needed.
      EXPECT_LE(n.stored, n.amount);
    }
  });
}

}  // namespace
}  // namespace vellicor
