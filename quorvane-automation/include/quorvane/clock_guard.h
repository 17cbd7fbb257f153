// The redstone clock guard: counts redstone events per block position and
// answers each counted event with a verdict that escalates Allow -> Warn (a
// limited number of times) -> Halt, for good. There is no time window, no
// reset and no expiry: a position that reached Halt stays halted.
#pragma once

#include <cstdint>

#include "common/block_pos.h"
#include "common/flat_table.h"
#include "common/mutex.h"
#include "common/thread_annotations.h"

namespace quorvane {

using common::BlockPos;

// The verdict; its number is what crosses the C boundary.
enum class ClockAction : std::uint8_t {
  Allow = 0,  // not counted, or the count is below both thresholds
  Warn = 1,   // a threshold is reached and a strike was still available (now used)
  Halt = 2,   // a threshold is reached and every strike is used up
};

struct ClockGuardConfig {
  // A position leaves Allow once its count reaches the lower of the two
  // thresholds (both comparisons are strict less-than: a count equal to a
  // threshold already leaves Allow).
  std::uint32_t first_threshold;
  std::uint32_t second_threshold;
  // How many Warn verdicts a position gets before Halt; 0 means Halt at once.
  std::uint32_t strike_limit;
};

// Adds one to a count that never wraps: at 4294967295 it stays there.
constexpr void saturating_increment(std::uint32_t& count) noexcept {
  if (count != UINT32_MAX) ++count;
}

class RedstoneClockGuard {
 public:
  // Both maps start empty, with no capacity reserved; the configuration is
  // copied in and never changes.
  explicit RedstoneClockGuard(ClockGuardConfig config) noexcept;
  RedstoneClockGuard(const RedstoneClockGuard&) = delete;
  RedstoneClockGuard& operator=(const RedstoneClockGuard&) = delete;

  // Counts one event at (x, y, z) and returns the verdict. An event that is not
  // an activation, or is exempt, is answered Allow before any lock is taken and
  // changes nothing. Otherwise the position's event count goes up by one
  // (saturating at 4294967295, so a count never wraps back below a threshold),
  // also once the position is halted. Safe to call from any number of threads.
  // When a map cannot grow, the allocation's failure (std::bad_alloc here;
  // inside the library, the end of the process) leaves both maps as they were
  // and both locks released.
  ClockAction evaluate_clock(std::int32_t x, std::int32_t y, std::int32_t z, bool is_activation,
                             bool is_exempt) EXCLUDES(activation_lock_, strike_lock_);

  const ClockGuardConfig& config() const noexcept { return config_; }

 private:
  // Event or strike count per position. Entries are only ever added; no
  // count goes down.
  using PositionCounts = common::FlatTable<BlockPos, std::uint32_t, common::BlockPosHash>;

  // The count stored for `pos` (whose hash is `hash`), inserted as 0 if the
  // position is new. The reference stays valid until the next insert.
  static std::uint32_t& count_at(PositionCounts& counts, BlockPos pos, std::uint64_t hash);

  // Both maps are keyed with this one seed, so a position is hashed once per
  // call.
  const common::BlockPosHash hasher_;
  // Lock order: activation_lock_ first, strike_lock_ second, released in
  // reverse; strike_lock_ is never taken alone. Counted evaluations are
  // therefore serialised on activation_lock_, and strike_lock_ is never
  // contended; it is kept so that the strike map stays guarded by its own
  // lock should anything else ever read it.
  //
  // Both locks are only ever taken exclusively, so they are plain mutexes: a
  // reader-writer lock would pay for a shared mode nobody uses.
  common::Mutex activation_lock_ ACQUIRED_BEFORE(strike_lock_);
  PositionCounts activation_counts_ GUARDED_BY(activation_lock_);
  common::Mutex strike_lock_;
  // Warn verdicts given per position; an entry exists only once the position
  // has reached a threshold.
  PositionCounts strike_counts_ GUARDED_BY(strike_lock_);
  const ClockGuardConfig config_;
};

}  // namespace quorvane
