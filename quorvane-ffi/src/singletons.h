// The library's two process-wide singletons. Each is built by the first call
// that needs it, exactly once however many threads make that call together,
// and never destroyed: a JVM exits while other threads may still call in, so
// no destructor may run at exit or unload.
#pragma once

#include "common/once_cell.h"
#include "quorvane/chat_filter.h"
#include "quorvane/clock_guard.h"

namespace quorvane::ffi {

namespace detail {
extern constinit common::OnceCell<ChatFilterEngine> chat_filter_cell;
const ChatFilterEngine& build_chat_filter();
}  // namespace detail

// CHAT_FILTER: the chat filter with the default rule set. Only read once
// built, so callers share it without a lock. Inline because the chat check
// is the hottest export: once built, this is one load in the caller.
inline const ChatFilterEngine& chat_filter() {
  if (const ChatFilterEngine* built = detail::chat_filter_cell.peek()) [[likely]]
    return *built;
  return detail::build_chat_filter();
}

// REDSTONE_GUARD: the clock guard with thresholds 40 and 180 and 2 strikes.
// It locks its own maps.
RedstoneClockGuard& redstone_guard();

}  // namespace quorvane::ffi
