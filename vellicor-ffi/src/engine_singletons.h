// The four process-wide singletons of the library. Each is created by the
// first call that needs it, once (concurrent first callers wait for that one
// creation; creating one never waits for another), and never destroyed.
#pragma once

#include <shared_mutex>

#include "vellicor/block_storage.h"
#include "vellicor/energy_solver.h"
#include "vellicor/ticker.h"

namespace vellicor::ffi {

// The report of the most recent energy solve, replaced whole under the lock
// held exclusively and read field by field under the lock held shared.
struct ReportCell {
  mutable std::shared_mutex mutex;
  EnergyTickReport report;
};

BlockStorageEngine& storage_engine();
EnergyNetGraphSolver& energy_solver();
TickerEngine& ticker_engine();
ReportCell& ultimo_reporte();

}  // namespace vellicor::ffi
