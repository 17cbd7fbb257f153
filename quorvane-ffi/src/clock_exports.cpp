// The redstone clock guard export and its process-wide guard.
#include "quorvane_ffi.h"

#include "common/once_cell.h"
#include "quorvane/clock_guard.h"

namespace {

// Built by the first call, never destroyed (calls may still arrive while the
// process exits).
constinit common::OnceCell<quorvane::RedstoneClockGuard> REDSTONE_GUARD;

}  // namespace

extern "C" uint8_t quorvane_evaluate_clock(int32_t x, int32_t y, int32_t z, int32_t is_activation,
                                           int32_t is_exempt) noexcept {
  quorvane::RedstoneClockGuard& guard = REDSTONE_GUARD.get([] {
    return new quorvane::RedstoneClockGuard(
        quorvane::ClockGuardConfig{.first_threshold = 40, .second_threshold = 180, .strike_limit = 2});
  });
  return static_cast<uint8_t>(guard.evaluate_clock(x, y, z, is_activation != 0, is_exempt != 0));
}
