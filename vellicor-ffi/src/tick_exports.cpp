// The tick cycle and the report getters.
#include "engine_singletons.h"
#include "vellicor_ffi.h"

using namespace vellicor;
using namespace vellicor::ffi;

// Creates the ticker, store and solver in that order, each on first use. The report getter is
// passed without being called, so run_tick_cycle decides when the report cell is created.
extern "C" TickCycleResult vellicor_execute_tick_cycle(void) noexcept {
  // Creation order: ticker, store, solver; the report cell only after the solve.
  TickerEngine& ticker = ticker_engine();
  const BlockStorageEngine& store = storage_engine();
  EnergyNetGraphSolver& solver = energy_solver();
  const MachineTick tick = run_tick_cycle(ticker, store, solver, ultimo_reporte);
  return TickCycleResult{tick.tick_index, tick.machines_ticked};
}

// The first call here creates the block store, and a fresh store counts 0 blocks.
extern "C" uint64_t vellicor_get_total_block_count(void) noexcept { return storage_engine().count(); }

extern "C" uint64_t vellicor_last_generated_energy(void) noexcept {
  // Reads one field of the shared report. To read several fields from one report, use
  // vellicor_last_energy_report, which copies a single snapshot.
  return ultimo_reporte().read(&EnergyTickReport::generated_energy);
}

extern "C" uint64_t vellicor_last_unmet_demand(void) noexcept {
  return ultimo_reporte().read(&EnergyTickReport::unmet_demand);
}

extern "C" uint64_t vellicor_last_wasted_energy(void) noexcept {
  return ultimo_reporte().read(&EnergyTickReport::wasted_energy);
}
