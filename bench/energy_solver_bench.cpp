// solve_tick over 1,000,000 nodes beside a plain loop over a std::vector of
// the same nodes doing the same arithmetic (two passes, same early stop).
#include <benchmark/benchmark.h>

#include <vector>

#include "vellicor/energy_solver.h"

namespace {

using vellicor::BlockPos;
using vellicor::EnergyNode;
using vellicor::EnergyTickReport;

constexpr int kNodes = 1'000'000;

// A third each of generators, consumers and capacitors. Demand exceeds
// supply, so after the first ticks the capacitors are empty and every tick
// runs both passes over the whole network.
EnergyNode node_at(int i) {
  switch (i % 3) {
    case 0: return EnergyNode::generator(10);
    case 1: return EnergyNode::consumer(20);
    default: return EnergyNode::capacitor(100, 50);
  }
}
BlockPos pos_at(int i) { return {i % 1000, i / 1000 % 256, i / 256000}; }

EnergyTickReport solve_vector(std::vector<EnergyNode>& nodes) {
  using namespace vellicor::energy_step;
  EnergyTickReport r;
  for (const EnergyNode& n : nodes) tally(n, r.generated_energy, r.total_demand);
  const std::uint64_t s = r.generated_energy, d = r.total_demand;
  if (s >= d) {
    r.delivered_energy = d;
    std::uint64_t remaining = s - d;
    for (EnergyNode& n : nodes) {
      if (remaining == 0) break;
      charge(n, remaining);
    }
    r.charged_energy = (s - d) - remaining;
    r.wasted_energy = remaining;
  } else {
    std::uint64_t remaining = d - s;
    for (EnergyNode& n : nodes) {
      if (remaining == 0) break;
      drain(n, remaining);
    }
    r.discharged_energy = (d - s) - remaining;
    r.delivered_energy = saturating_add(s, r.discharged_energy);
    r.unmet_demand = remaining;
  }
  return r;
}

void BM_SolveTick(benchmark::State& state) {
  vellicor::EnergyNetGraphSolver solver;
  for (int i = 0; i < kNodes; ++i) solver.put_node(pos_at(i), node_at(i));
  for (auto _ : state) benchmark::DoNotOptimize(solver.solve_tick());
  state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_VectorLoop(benchmark::State& state) {
  // The same nodes in the order the solver's map visits them, so that both
  // see the same sequence of node kinds.
  vellicor::EnergyNetGraphSolver solver;
  for (int i = 0; i < kNodes; ++i) solver.put_node(pos_at(i), node_at(i));
  std::vector<EnergyNode> nodes;
  nodes.reserve(kNodes);
  solver.for_each_node([&](const BlockPos&, const EnergyNode& n) { nodes.push_back(n); });
  for (auto _ : state) benchmark::DoNotOptimize(solve_vector(nodes));
  state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK(BM_SolveTick)->Name("solve_tick/1M_nodes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorLoop)->Name("baseline_vector_loop/1M_nodes")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
