#include "quorvane/clock_guard.h"

namespace quorvane {

RedstoneClockGuard::RedstoneClockGuard(ClockGuardConfig config) noexcept
    : activation_counts_(hasher_), strike_counts_(hasher_), config_(config) {}

ClockAction RedstoneClockGuard::evaluate_clock(std::int32_t x, std::int32_t y, std::int32_t z,
                                               bool is_activation, bool is_exempt) {
  if (!is_activation || is_exempt) return ClockAction::Allow;

  const BlockPos pos{x, y, z};
  // Both maps share one hasher, so the position is hashed once, and before
  // the lock, which is then held only for the probes themselves.
  const std::uint64_t hash = hasher_(pos);
  common::MutexLock activation_guard(activation_lock_);
  std::uint32_t& count = activation_counts_.find_or_insert(pos, hash);
  saturating_increment(count);
  if (count < config_.first_threshold && count < config_.second_threshold) {
    return ClockAction::Allow;
  }

  common::MutexLock strike_guard(strike_lock_);
  std::uint32_t& strikes = strike_counts_.find_or_insert(pos, hash);
  if (strikes < config_.strike_limit) {
    ++strikes;  // cannot wrap: strikes < strike_limit <= UINT32_MAX
    return ClockAction::Warn;
  }
  return ClockAction::Halt;
}

}  // namespace quorvane
