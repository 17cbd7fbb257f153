// The four process-wide singletons of the library. Each is created by the
// first call that needs it, once (concurrent first callers wait for that one
// creation; creating one never waits for another), and never destroyed.
#pragma once

#include "vellicor/block_storage.h"
#include "vellicor/energy_solver.h"
#include "vellicor/tick_cycle.h"
#include "vellicor/ticker.h"

namespace vellicor::ffi {

BlockStorageEngine& storage_engine();
EnergyNetGraphSolver& energy_solver();
TickerEngine& ticker_engine();
PublishedReport& ultimo_reporte();

}  // namespace vellicor::ffi
