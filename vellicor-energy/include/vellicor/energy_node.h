// Nodes of the energy network and the report of one solve. Amounts are
// unsigned 64-bit energy units and saturate at 2^64 - 1 instead of wrapping.
#pragma once

#include <cstdint>

namespace vellicor {

// A tagged union: `tag` says which fields mean what. The solve acts on the
// three kinds below; a node with any other tag contributes nothing and is
// never changed.
struct EnergyNode {
  enum Tag : std::uint8_t { kGenerator = 0, kCapacitor = 1, kConsumer = 2 };

  std::uint8_t tag = kGenerator;
  std::uint64_t amount = 0;  // Generator: output; Capacitor: capacity; Consumer: demand
  std::uint64_t stored = 0;  // Capacitor only: current level

  static constexpr EnergyNode generator(std::uint64_t output) noexcept { return {kGenerator, output, 0}; }
  static constexpr EnergyNode capacitor(std::uint64_t capacity, std::uint64_t stored) noexcept {
    return {kCapacitor, capacity, stored};
  }
  static constexpr EnergyNode consumer(std::uint64_t demand) noexcept { return {kConsumer, demand, 0}; }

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

}  // namespace vellicor
