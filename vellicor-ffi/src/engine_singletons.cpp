#include "engine_singletons.h"

#include "common/allocation_failure.h"
#include "common/once_cell.h"

namespace vellicor::ffi {
namespace {

// constinit cells with trivial destructors: nothing is registered to run at
// exit, and the objects they hold are leaked on purpose.
constinit common::OnceCell<BlockStorageEngine> STORAGE_ENGINE;
constinit common::OnceCell<EnergyNetGraphSolver> ENERGY_SOLVER;
constinit common::OnceCell<TickerEngine> TICKER_ENGINE;
constinit common::OnceCell<PublishedReport> ULTIMO_REPORTE;

// The library's out-of-memory behaviour, installed when it is loaded, before
// any export can run (common/allocation_failure.h).
__attribute__((constructor)) void install_allocation_failure_handler_at_load() noexcept {
  common::install_allocation_failure_handler();
}

}  // namespace

BlockStorageEngine& storage_engine() {
  return STORAGE_ENGINE.get([] { return new BlockStorageEngine(); });
}
EnergyNetGraphSolver& energy_solver() {
  return ENERGY_SOLVER.get([] { return new EnergyNetGraphSolver(); });
}
TickerEngine& ticker_engine() {
  return TICKER_ENGINE.get([] { return new TickerEngine(); });
}
PublishedReport& ultimo_reporte() {
  return ULTIMO_REPORTE.get([] { return new PublishedReport(); });
}

}  // namespace vellicor::ffi
