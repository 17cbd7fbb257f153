#include "quorvane/clock_guard.h"

#include <mutex>

namespace quorvane {

RedstoneClockGuard::RedstoneClockGuard(ClockGuardConfig config) noexcept : config_(config) {}

ClockAction RedstoneClockGuard::evaluate_clock(std::int32_t x, std::int32_t y, std::int32_t z,
                                               bool is_activation, bool is_exempt) {
  if (!is_activation || is_exempt) return ClockAction::Allow;

  const BlockPos pos{x, y, z};
  std::lock_guard activation_guard(activation_lock_);
  std::uint32_t& count = activation_counts_.find_or_insert(pos);
  saturating_increment(count);
  if (count < config_.first_threshold && count < config_.second_threshold) {
    return ClockAction::Allow;
  }

  std::lock_guard strike_guard(strike_lock_);
  std::uint32_t& strikes = strike_counts_.find_or_insert(pos);
  if (strikes < config_.strike_limit) {
    ++strikes;  // cannot wrap: strikes < strike_limit <= UINT32_MAX
    return ClockAction::Warn;
  }
  return ClockAction::Halt;
}

}  // namespace quorvane
