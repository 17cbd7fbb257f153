// The tick cycle over a store that holds blocks and a network whose report
// is not all zeros: a cycle that counted nothing, or a report read from the
// wrong field, fails here.
#include "vellicor/tick_cycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellicor {
namespace {

// Two networks whose reports together tell every pair of report fields
// apart: a surplus that partly charges a capacitor, then a deficit that
// partly drains one. Each report alone cannot: a surplus has no discharge
// and no unmet demand, a deficit no charge and no waste, and a surplus
// always delivers exactly the demand.
struct Network {
  const char* name;
  std::vector<std::pair<BlockPos, EnergyNode>> nodes;
  EnergyTickReport expected;
};

const Network kSurplus{"surplus",
                       {{{0, 0, 0}, EnergyNode::generator(20)},
                        {{1, 0, 0}, EnergyNode::consumer(3)},
                        {{2, 0, 0}, EnergyNode::capacitor(9, 4)}},
                       {20, 3, 3, 5, 0, 12, 0}};
const Network kDeficit{"deficit",
                       {{{0, 0, 0}, EnergyNode::generator(1)},
                        {{1, 0, 0}, EnergyNode::consumer(10)},
                        {{2, 0, 0}, EnergyNode::capacitor(9, 6)}},
                       {1, 10, 7, 0, 6, 0, 3}};

struct Engines {
  BlockStorageEngine store{4, 11};
  EnergyNetGraphSolver solver{4, 12};
  TickerEngine ticker;
  PublishedReport published;

  MachineTick tick() {
    return run_tick_cycle(ticker, store, solver,
                          [this]() -> PublishedReport& { return published; });
  }
};

void expect_published(const PublishedReport& published, const EnergyTickReport& expected) {
  EXPECT_EQ(published.snapshot(), expected);
  EXPECT_EQ(published.read(&EnergyTickReport::generated_energy), expected.generated_energy);
  EXPECT_EQ(published.read(&EnergyTickReport::total_demand), expected.total_demand);
  EXPECT_EQ(published.read(&EnergyTickReport::delivered_energy), expected.delivered_energy);
  EXPECT_EQ(published.read(&EnergyTickReport::charged_energy), expected.charged_energy);
  EXPECT_EQ(published.read(&EnergyTickReport::discharged_energy), expected.discharged_energy);
  EXPECT_EQ(published.read(&EnergyTickReport::wasted_energy), expected.wasted_energy);
  EXPECT_EQ(published.read(&EnergyTickReport::unmet_demand), expected.unmet_demand);
}

TEST(TickCycle, CountsTheBlocksOfTheStore) {
  Engines e;
  EXPECT_EQ(e.tick().machines_ticked, 0u);
  for (int i = 0; i < 37; ++i) ASSERT_TRUE(e.store.put_block({"world", i, 64, -i}, "machine", ""));
  ASSERT_TRUE(e.store.put_block({"World", 0, 64, 0}, "machine", "{}"));  // another world
  const MachineTick second = e.tick();
  EXPECT_EQ(second.tick_index, 1u);
  EXPECT_EQ(second.machines_ticked, 38u);
  EXPECT_EQ(second.machines_ticked, e.store.count());

  ASSERT_TRUE(e.store.remove_block({"world", 3, 64, -3}));
  ASSERT_TRUE(e.store.put_block({"world", 4, 64, -4}, "replaced", ""));  // replacing adds none
  const MachineTick third = e.tick();
  EXPECT_EQ(third.tick_index, 2u);
  EXPECT_EQ(third.machines_ticked, 37u);
}

TEST(TickCycle, PublishesEveryFieldOfTheSolve) {
  Engines e;
  expect_published(e.published, {});
  for (const Network& network : {kSurplus, kDeficit}) {
    SCOPED_TRACE(network.name);
    for (const auto& [pos, node] : network.nodes) e.solver.put_node(pos, node);
    e.tick();
    expect_published(e.published, network.expected);
  }
}

}  // namespace
}  // namespace vellicor
