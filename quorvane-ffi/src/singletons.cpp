#include "singletons.h"

#include "common/allocation_failure.h"
#include "common/once_cell.h"

namespace quorvane::ffi {
namespace {

constinit common::OnceCell<ChatFilterEngine> CHAT_FILTER;
constinit common::OnceCell<RedstoneClockGuard> REDSTONE_GUARD;

constexpr ClockGuardConfig kServerClockGuard{
    .first_threshold = 40, .second_threshold = 180, .strike_limit = 2};

// The library's out-of-memory behaviour, installed when it is loaded, before
// any export can run (common/allocation_failure.h).
__attribute__((constructor)) void install_allocation_failure_handler_at_load() noexcept {
  common::install_allocation_failure_handler();
}

}  // namespace

const ChatFilterEngine& chat_filter() {
  return CHAT_FILTER.get([] { return new ChatFilterEngine(ChatFilterRule{}); });
}

RedstoneClockGuard& redstone_guard() {
  return REDSTONE_GUARD.get([] { return new RedstoneClockGuard(kServerClockGuard); });
}

}  // namespace quorvane::ffi
