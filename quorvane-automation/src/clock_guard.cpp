#include "quorvane/clock_guard.h"

namespace quorvane {

RedstoneClockGuard::RedstoneClockGuard(ClockGuardConfig config) noexcept
    : hasher_(common::random_hash_seed()),
      activation_counts_(hasher_),
      strike_counts_(hasher_),
      config_(config) {}

std::uint32_t& RedstoneClockGuard::count_at(PositionCounts& counts, BlockPos pos,
                                            std::uint64_t hash) {
  return counts.find_or_insert(pos, hash,
                               [&] {
                                 return PositionCounts::Entry{pos, 0};
                               })
      .first->value;
}

ClockAction RedstoneClockGuard::evaluate_clock(std::int32_t x, std::int32_t y, std::int32_t z,
                                               bool is_activation, bool is_exempt) {
  if (!is_activation || is_exempt) return ClockAction::Allow;

  const BlockPos pos{x, y, z};
  // Both maps share one hasher, so the position is hashed once, and before
  // the lock, which is then held only for the probes themselves.
  const std::uint64_t hash = hasher_(pos);
  common::MutexLock activation_guard(activation_lock_);
  std::uint32_t& count = count_at(activation_counts_, pos, hash);
  saturating_increment(count);
  if (count < config_.first_threshold && count < config_.second_threshold) {
    return ClockAction::Allow;
  }

  common::MutexLock strike_guard(strike_lock_);
  std::uint32_t& strikes = count_at(strike_counts_, pos, hash);
  if (strikes < config_.strike_limit) {
    ++strikes;  // cannot wrap: strikes < strike_limit <= UINT32_MAX
    return ClockAction::Warn;
  }
  return ClockAction::Halt;
}

}  // namespace quorvane
