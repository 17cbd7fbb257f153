#include "vellicor/energy_solver.h"

#include <algorithm>
#include <limits>

namespace vellicor {

EnergyTickReport EnergyNetGraphSolver::solve_tick() {
  using namespace energy_step;
  EnergyTickReport report;

  std::uint64_t supply = 0, demand = 0;
  nodes.for_each([&](const BlockPos&, const EnergyNode& node) { tally(node, supply, demand); });
  report.generated_energy = supply;
  report.total_demand = demand;

  if (supply >= demand) {
    report.delivered_energy = demand;
    const std::uint64_t surplus = supply - demand;
    std::uint64_t remaining = surplus;
    nodes.for_each_mut([&](const BlockPos&, EnergyNode& node) {
      if (remaining == 0) return false;  // ends the pass and releases its lock
      charge(node, remaining);
      return true;
    });
    report.charged_energy = surplus - remaining;
    report.wasted_energy = remaining;
  } else {
    const std::uint64_t deficit = demand - supply;
    std::uint64_t remaining = deficit;
    nodes.for_each_mut([&](const BlockPos&, EnergyNode& node) {
      if (remaining == 0) return false;
      drain(node, remaining);
      return true;
    });
    report.discharged_energy = deficit - remaining;
    report.delivered_energy = saturating_add(supply, report.discharged_energy);
    report.unmet_demand = remaining;
  }
  return report;
}

}  // namespace vellicor
