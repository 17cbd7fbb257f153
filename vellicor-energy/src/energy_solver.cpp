#include "vellicor/energy_solver.h"

#include <algorithm>
#include <limits>

namespace vellicor {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? kMax : sum;
}

}  // namespace

EnergyTickReport EnergyNetGraphSolver::solve_tick() {
  EnergyTickReport report;

  nodes.for_each([&](const BlockPos&, const EnergyNode& node) {
    if (node.tag == EnergyNode::kGenerator) {
      report.generated_energy = saturating_add(report.generated_energy, node.amount);
    } else if (node.tag == EnergyNode::kConsumer) {
      report.total_demand = saturating_add(report.total_demand, node.amount);
    }
  });
  const std::uint64_t supply = report.generated_energy;
  const std::uint64_t demand = report.total_demand;

  if (supply >= demand) {
    report.delivered_energy = demand;
    const std::uint64_t surplus = supply - demand;
    std::uint64_t remaining = surplus;
    nodes.for_each_mut([&](const BlockPos&, EnergyNode& node) {
      if (remaining == 0) return false;
      if (node.tag == EnergyNode::kCapacitor) {
        // A capacitor already above its capacity has no room and keeps its level.
        const std::uint64_t room = node.amount > node.stored ? node.amount - node.stored : 0;
        const std::uint64_t put = std::min(remaining, room);
        node.stored += put;
        remaining -= put;
      }
      return true;
    });
    report.charged_energy = surplus - remaining;
    report.wasted_energy = remaining;
  } else {
    const std::uint64_t deficit = demand - supply;
    std::uint64_t remaining = deficit;
    nodes.for_each_mut([&](const BlockPos&, EnergyNode& node) {
      if (remaining == 0) return false;
      if (node.tag == EnergyNode::kCapacitor) {
        const std::uint64_t take = std::min(remaining, node.stored);
        node.stored -= take;
        remaining -= take;
      }
      return true;
    });
    report.discharged_energy = deficit - remaining;
    report.delivered_energy = saturating_add(supply, report.discharged_energy);
    report.unmet_demand = remaining;
  }
  return report;
}

}  // namespace vellicor
