#include "singletons.h"

#include "common/allocation_failure.h"

namespace quorvane::ffi {
namespace {

constinit common::OnceCell<RedstoneClockGuard> REDSTONE_GUARD;

constexpr ClockGuardConfig kServerClockGuard{
    .first_threshold = 40, .second_threshold = 180, .strike_limit = 2};

// The library's out-of-memory behaviour, installed when it is loaded, before
// any export can run (common/allocation_failure.h).
__attribute__((constructor)) void install_allocation_failure_handler_at_load() noexcept {
  common::install_allocation_failure_handler();
}

}  // namespace

// CHAT_FILTER.
constinit common::OnceCell<ChatFilterEngine> detail::chat_filter_cell;

const ChatFilterEngine& detail::build_chat_filter() {
  return chat_filter_cell.get([] { return new ChatFilterEngine(ChatFilterRule{}); });
}

RedstoneClockGuard& redstone_guard() {
  return REDSTONE_GUARD.get([] { return new RedstoneClockGuard(kServerClockGuard); });
}

}  // namespace quorvane::ffi
