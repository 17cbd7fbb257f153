// The energy network and report exports, resolved in a scenario's process.
#pragma once

#include <test_support/fresh_process.h>
#include "vellicor_ffi.h"

// Holds one function pointer per energy export, resolved once from a scenario's FreshLibrary, so
// scenarios call the exports as plain members. level and last_report wrap the two exports that
// write through out-pointers.
struct EnergyExports {
  // Members are initialised in declaration order, which matches this list. Each lookup is typed by
  // decltype of the header's declaration, so calls are checked against its signature.
  explicit EnergyExports(const FreshLibrary& lib)
      : set_generator(lib.get<decltype(&vellicor_set_generator)>("vellicor_set_generator")),
        set_capacitor(lib.get<decltype(&vellicor_set_capacitor)>("vellicor_set_capacitor")),
        set_consumer(lib.get<decltype(&vellicor_set_consumer)>("vellicor_set_consumer")),
        remove(lib.get<decltype(&vellicor_remove_energy_node)>("vellicor_remove_energy_node")),
        get(lib.get<decltype(&vellicor_get_energy_node)>("vellicor_get_energy_node")),
        count(lib.get<decltype(&vellicor_get_energy_node_count)>("vellicor_get_energy_node_count")),
        tick(lib.get<decltype(&vellicor_execute_tick_cycle)>("vellicor_execute_tick_cycle")),
        report(lib.get<decltype(&vellicor_last_energy_report)>("vellicor_last_energy_report")),
        generated(
            lib.get<decltype(&vellicor_last_generated_energy)>("vellicor_last_generated_energy")),
        unmet(lib.get<decltype(&vellicor_last_unmet_demand)>("vellicor_last_unmet_demand")),
        wasted(lib.get<decltype(&vellicor_last_wasted_energy)>("vellicor_last_wasted_energy")) {}

  // The stored level of the capacitor at a position (FRESH_CHECKed to be one).
  uint64_t level(int32_t x, int32_t y, int32_t z) const {
    // The kind starts at 99, not 1, so the kind check below cannot pass unless get wrote the kind.
    uint32_t kind = 99;
    uint64_t amount = 0, stored = 0;
    // get returns 1 for a present node and 0 for an absent one, so an absent position fails here
    // rather than returning the initial 0.
    FRESH_CHECK(get(x, y, z, &kind, &amount, &stored) == 1);
    // Kind 1 is a capacitor, as in the tests' Node encoding, where 0 is a generator and 2 is a
    // consumer.
    FRESH_CHECK(kind == 1);
    return stored;
  }

  VellicorEnergyReport last_report() const {
    VellicorEnergyReport r;
    // Every field is preset to 0xBAD, so a field the report export leaves unwritten cannot pass as
    // an expected zero.
    r.generated_energy = r.total_demand = r.delivered_energy = r.charged_energy =
        r.discharged_energy = r.wasted_energy = r.unmet_demand = 0xBAD;
    report(&r);
    return r;
  }

  decltype(&vellicor_set_generator) set_generator;
  decltype(&vellicor_set_capacitor) set_capacitor;
  decltype(&vellicor_set_consumer) set_consumer;
  decltype(&vellicor_remove_energy_node) remove;
  decltype(&vellicor_get_energy_node) get;
  decltype(&vellicor_get_energy_node_count) count;
  decltype(&vellicor_execute_tick_cycle) tick;
  decltype(&vellicor_last_energy_report) report;
  decltype(&vellicor_last_generated_energy) generated;
  decltype(&vellicor_last_unmet_demand) unmet;
  decltype(&vellicor_last_wasted_energy) wasted;
};

// The last report, read whole and through each getter, equals `expected`.
inline void check_published(const EnergyExports& e, const VellicorEnergyReport& expected) {
  const VellicorEnergyReport whole = e.last_report();
  FRESH_CHECK(whole.generated_energy == expected.generated_energy);
  FRESH_CHECK(whole.total_demand == expected.total_demand);
  FRESH_CHECK(whole.delivered_energy == expected.delivered_energy);
  FRESH_CHECK(whole.charged_energy == expected.charged_energy);
  FRESH_CHECK(whole.discharged_energy == expected.discharged_energy);
  FRESH_CHECK(whole.wasted_energy == expected.wasted_energy);
  FRESH_CHECK(whole.unmet_demand == expected.unmet_demand);
  // Only generated, unmet and wasted have single getters. Checking them against the same
  // expectation ties each getter to the report read whole.
  FRESH_CHECK(e.generated() == expected.generated_energy);
  FRESH_CHECK(e.unmet() == expected.unmet_demand);
  FRESH_CHECK(e.wasted() == expected.wasted_energy);
}
