// The tick cycle and the report getters.
#include <mutex>

#include "engine_singletons.h"
#include "vellicor_ffi.h"

using namespace vellicor;
using namespace vellicor::ffi;

namespace {

std::uint64_t read_report(std::uint64_t EnergyTickReport::*field) noexcept {
  const ReportCell& cell = ultimo_reporte();
  std::shared_lock lock(cell.mutex);
  return cell.report.*field;
}

}  // namespace

extern "C" TickCycleResult vellicor_execute_tick_cycle(void) noexcept {
  // Creation order: ticker, store, solver; the report cell only after the solve.
  TickerEngine& ticker = ticker_engine();
  const BlockStorageEngine& store = storage_engine();
  EnergyNetGraphSolver& solver = energy_solver();

  const EnergyTickReport report = solver.solve_tick();
  {
    ReportCell& cell = ultimo_reporte();
    std::unique_lock lock(cell.mutex);
    cell.report = report;
  }
  const MachineTick tick = ticker.tick_all_machines(store);
  return TickCycleResult{tick.tick_index, tick.machines_ticked};
}

extern "C" uint64_t vellicor_get_total_block_count(void) noexcept { return storage_engine().count(); }

extern "C" uint64_t vellicor_last_generated_energy(void) noexcept {
  return read_report(&EnergyTickReport::generated_energy);
}

extern "C" uint64_t vellicor_last_unmet_demand(void) noexcept {
  return read_report(&EnergyTickReport::unmet_demand);
}

extern "C" uint64_t vellicor_last_wasted_energy(void) noexcept {
  return read_report(&EnergyTickReport::wasted_energy);
}
