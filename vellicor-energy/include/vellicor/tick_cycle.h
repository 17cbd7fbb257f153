// One tick cycle: energy solve, report published, machines ticked.
#pragma once

#include <cstdint>

#include "common/mutex.h"
#include "vellicor/block_storage.h"
#include "vellicor/energy_solver.h"
#include "vellicor/ticker.h"

namespace vellicor {

// The report of the most recent solve. Replaced whole under the lock held
// exclusively (a plain copy, so a reader never sees half a report) and read,
// one field or the whole report, under the lock held shared.
class PublishedReport {
 public:
  void publish(const EnergyTickReport& report) {
    common::WriterLock lock(mutex_);
    report_ = report;
  }
  std::uint64_t read(std::uint64_t EnergyTickReport::*field) const {
    common::ReaderLock lock(mutex_);
    return report_.*field;
  }
  EnergyTickReport snapshot() const {
    common::ReaderLock lock(mutex_);
    return report_;
  }

 private:
  mutable common::SharedMutex mutex_;
  EnergyTickReport report_ GUARDED_BY(mutex_);
};

// Runs the cycle in its fixed order. `report_cell` returns the published
// report; it is called only after the solve, so a caller that creates the
// report lazily creates it then. Locks: the solver's shards, then the report
// lock alone, then the store's shards one at a time; never two kinds at once.
template <class ReportCell>
MachineTick run_tick_cycle(TickerEngine& ticker, const BlockStorageEngine& store,
                           EnergyNetGraphSolver& solver, ReportCell&& report_cell) {
  const EnergyTickReport report = solver.solve_tick();
  PublishedReport& published = report_cell();
  published.publish(report);
  return ticker.tick_all_machines(store);
}

}  // namespace vellicor
