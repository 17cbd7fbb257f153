#include "singletons.h"

#include "common/once_cell.h"

namespace quorvane::ffi {
namespace {

constinit common::OnceCell<ChatFilterEngine> CHAT_FILTER;
constinit common::OnceCell<RedstoneClockGuard> REDSTONE_GUARD;

constexpr ClockGuardConfig kServerClockGuard{
    .first_threshold = 40, .second_threshold = 180, .strike_limit = 2};

}  // namespace

const ChatFilterEngine& chat_filter() {
  return CHAT_FILTER.get([] { return new ChatFilterEngine(ChatFilterRule{}); });
}

RedstoneClockGuard& redstone_guard() {
  return REDSTONE_GUARD.get([] { return new RedstoneClockGuard(kServerClockGuard); });
}

}  // namespace quorvane::ffi
