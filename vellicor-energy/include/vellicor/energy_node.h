// Nodes of the energy network and the report of one solve. Amounts are
// unsigned 64-bit energy units and saturate at 2^64 - 1 instead of wrapping.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vellicor {

// A tagged union: `tag` says which fields mean what. The solve acts on the
// three kinds below; a node with any other tag contributes nothing and is
// never changed.
struct EnergyNode {
  enum Tag : std::uint8_t { kGenerator = 0, kCapacitor = 1, kConsumer = 2 };

  std::uint8_t tag = kGenerator;
  std::uint64_t amount = 0;  // Generator: output; Capacitor: capacity; Consumer: demand
  std::uint64_t stored = 0;  // Capacitor only: current level

  static constexpr EnergyNode generator(std::uint64_t output) noexcept {
    return {kGenerator, output, 0};
  }
  static constexpr EnergyNode capacitor(std::uint64_t capacity, std::uint64_t stored) noexcept {
    return {kCapacitor, capacity, stored};
  }
  static constexpr EnergyNode consumer(std::uint64_t demand) noexcept {
    return {kConsumer, demand, 0};
  }

  friend bool operator==(const EnergyNode&, const EnergyNode&) = default;
};

// Totals of one solve. In every report delivered + unmet == total_demand; in
// a surplus charged + wasted == generated - total_demand.
struct EnergyTickReport {
  std::uint64_t generated_energy = 0;
  std::uint64_t total_demand = 0;
  std::uint64_t delivered_energy = 0;
  std::uint64_t charged_energy = 0;
  std::uint64_t discharged_energy = 0;
  std::uint64_t wasted_energy = 0;
  std::uint64_t unmet_demand = 0;

  friend bool operator==(const EnergyTickReport&, const EnergyTickReport&) = default;
};

// The per-node arithmetic of a solve, written without data-dependent
// branches: node kinds come in hash order, which a branch predictor cannot
// learn, so selects are cheaper than jumps here.
namespace energy_step {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// Tally pass: adds a generator's output to supply, a consumer's demand to demand.
inline void tally(const EnergyNode& node, std::uint64_t& supply, std::uint64_t& demand) noexcept {
  supply = saturating_add(supply, node.tag == EnergyNode::kGenerator ? node.amount : 0);
  demand = saturating_add(demand, node.tag == EnergyNode::kConsumer ? node.amount : 0);
}

// Charge pass: a capacitor takes what fits below its capacity (nothing when
// it is already at or above it).
// Other kinds take 0 (their fields are rewritten with the same values).
inline void charge(EnergyNode& node, std::uint64_t& remaining) noexcept {
  const std::uint64_t is_capacitor =
      -static_cast<std::uint64_t>(node.tag == EnergyNode::kCapacitor);
  const std::uint64_t room = node.amount > node.stored ? node.amount - node.stored : 0;
  const std::uint64_t put = std::min(remaining, room) & is_capacitor;
  node.stored += put;
  remaining -= put;
}

// Drain pass: a capacitor gives what it holds, up to what is missing.
inline void drain(EnergyNode& node, std::uint64_t& remaining) noexcept {
  const std::uint64_t is_capacitor =
      -static_cast<std::uint64_t>(node.tag == EnergyNode::kCapacitor);
  const std::uint64_t take = std::min(remaining, node.stored) & is_capacitor;
  node.stored -= take;
  remaining -= take;
}

}  // namespace energy_step
}  // namespace vellicor
