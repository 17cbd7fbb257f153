#include "vellicor/energy_solver.h"

#include <algorithm>
#include <limits>

namespace vellicor {

namespace {

// A charge or drain pass: step(node, remaining) on each node in iteration
// order, under each shard's exclusive lock, until nothing remains. A pass
// with nothing to move locks nothing.
template <class NodeMap, class Step>
std::uint64_t move_energy(NodeMap& nodes, std::uint64_t amount, Step step) {
  std::uint64_t remaining = amount;
  if (remaining == 0) return 0;
  nodes.for_each_mut([&](const BlockPos&, EnergyNode& node) {
    if (remaining == 0) return false;  // ends the pass and releases its lock
    step(node, remaining);
    return true;
  });
  return remaining;
}

}  // namespace

EnergyTickReport EnergyNetGraphSolver::solve_tick() {
  using namespace energy_step;
  EnergyTickReport report;

  std::uint64_t supply = 0, demand = 0;
  nodes_.for_each([&](const BlockPos&, const EnergyNode& node) { tally(node, supply, demand); });
  report.generated_energy = supply;
  report.total_demand = demand;

  if (supply >= demand) {
    report.delivered_energy = demand;
    const std::uint64_t surplus = supply - demand;
    const std::uint64_t remaining = move_energy(
        nodes_, surplus, [](EnergyNode& node, std::uint64_t& left) { charge(node, left); });
    report.charged_energy = surplus - remaining;
    report.wasted_energy = remaining;
  } else {
    const std::uint64_t deficit = demand - supply;
    const std::uint64_t remaining = move_energy(
        nodes_, deficit, [](EnergyNode& node, std::uint64_t& left) { drain(node, left); });
    report.discharged_energy = deficit - remaining;
    report.delivered_energy = saturating_add(supply, report.discharged_energy);
    report.unmet_demand = remaining;
  }
  return report;
}

}  // namespace vellicor
